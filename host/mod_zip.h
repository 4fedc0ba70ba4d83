#pragma once
// Unpacking of picked mod ZIP archives into an import's staging folder.
//
// Archives are read in the order given; a later entry whose normalised path
// equals an earlier one without regard to ASCII case replaces it (so a later
// archive overlays an earlier one). What lands on disk is decided by the
// normalised entry names only: every file is created below the staging folder,
// as a regular file, whatever the archive's own attributes say (a symbolic-link
// entry becomes a file holding the link text; no link is ever made).
//
// Entries are streamed in 1 MiB blocks. The bytes actually produced are counted
// against the limits while they stream (2 GiB per entry, 8 GiB over all
// archives), and nothing past an entry's declared size is written, so an entry
// that lies about its size cannot fill the disk before it is refused.
#include <filesystem>
#include <string>
#include <vector>

#include "host/expected.h"

namespace kestrum::host {

// Extracts every archive into `staging` (which must exist and be empty). On
// success the import's source name: the first archive's file name, or
// "imported-mod".
Expected<std::string> extract_mod_archives(const std::vector<std::string>& archivePaths,
                                           const std::filesystem::path& staging);

}  // namespace kestrum::host
