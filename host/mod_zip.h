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
// Every archive is opened and its central directory checked before anything is
// written: the count of file entries (100,000 over all archives), each declared
// size (2 GiB) and their sum (8 GiB). Entry names are made UTF-8 the way the
// import's result lists them, so every file is stored under the name the page
// is given. Entries are then streamed in 1 MiB blocks; the bytes actually
// produced are counted against the same limits, and an entry is refused at its
// first byte past its declared size, so an entry that lies about its size
// cannot fill the disk.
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
