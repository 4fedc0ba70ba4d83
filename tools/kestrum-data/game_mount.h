#pragma once
// Mounting a game folder the way the page mounts imported storage, for the
// inspector's commands that look at a whole installation.
#include <string>

#include "data/content/mounted_content.h"
#include "data/vfs/content_profile.h"
#include "data/vfs/virtual_file_system.h"

namespace kestrum::tools {

// The profile named by --profile (default "ra2"); UsageError for other names.
const data::ContentProfile& profileFromOption(const std::string* id);

// Sets up `content` over `folder` with `profile` and runs the start-up mount
// order. The engine's own files are mounted when `engineResourceFolder` holds
// them. Engine log records go to standard error only when verbose.
data::VirtualFileSystem& mountGameFolder(data::MountedContent& content, const std::string& folder,
                                         const data::ContentProfile& profile,
                                         const std::string& engineResourceFolder = {});

// Engine records: warnings always, information only when verbose.
void setVerboseLogging(bool verbose);

}  // namespace kestrum::tools
