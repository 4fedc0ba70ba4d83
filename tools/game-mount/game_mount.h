#pragma once
// Mounting a game folder the way the page mounts imported storage, for the
// tools that look at a whole installation (the inspector's folder commands,
// the match runner).
//
// A folder that lacks one of the profile's required archives is refused with
// one plain message naming what is missing (and the profile that would work,
// if any); the engine's own warnings from the failed mount are dropped. After
// a mount that succeeds, its warnings are printed as usual.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/content/mounted_content.h"
#include "data/vfs/content_profile.h"
#include "data/vfs/virtual_file_system.h"

namespace kestrum::tools {

// The options of the folder commands, for their --help.
inline constexpr std::string_view kFolderOptionsHelp =
    "  --profile P       the content profile: ra2 (the default), yr or mental-omega\n"
    "  --engine-res DIR  read the engine's own files (rulestk.ini and the others)\n"
    "                    from DIR instead of the copy built into this program\n";

// The profile named by --profile (default "ra2"); UsageError for other names.
const data::ContentProfile& profileFromOption(const std::optional<std::string>& id);

// Sets up `content` over `folder` with `profile` and runs the start-up mount
// order. The engine's own files come from `engineResourceFolder` when given,
// else from the copy built into the program.
data::VirtualFileSystem& mountGameFolder(data::MountedContent& content, const std::string& folder,
                                         const data::ContentProfile& profile,
                                         const std::optional<std::string>& engineResourceFolder = {});

// Opens FILE (a file on disk), or NAME inside the game folder of FOLDER:NAME,
// mounted as at start-up with the command's profile; one folder stays mounted
// for the whole command. `afterMount`, when given, runs once after the mount
// (the tile commands mount every theater's archives there).
class GameFileSource {
 public:
  using AfterMount = std::function<void(data::MountedContent&, data::VirtualFileSystem&)>;
  explicit GameFileSource(std::optional<std::string> profileId, AfterMount afterMount = {})
      : profileId_(std::move(profileId)), afterMount_(std::move(afterMount)) {}

  // FileNotFoundError when LOCATION is neither a file nor FOLDER:NAME.
  data::VirtualFile open(const std::string& location);

 private:
  std::optional<std::string> profileId_;
  AfterMount afterMount_;
  data::MountedContent content_;
  std::string mounted_;
  data::VirtualFileSystem* vfs_ = nullptr;
};

// Engine records: warnings always, information only when verbose.
void setVerboseLogging(bool verbose);

// Runs `work` with the engine's records held back: they are printed when it
// returns and dropped when it throws, since the error then says what went
// wrong and the warnings that led there only bury it.
void withRecordsHeld(const std::function<void()>& work);

}  // namespace kestrum::tools
