// rules: the rules model of a mounted game folder.
//
//   rules FOLDER --list KIND [--profile P]   one "ID NAME" line per entry, in id order
//   rules FOLDER NAME [--profile P]          the record of a type or country as JSON
//   rules FOLDER --general [--profile P]     the global records as JSON
#include <iostream>

#include "commands.h"
#include "data/content/mounted_content.h"
#include "data/rules/rules.h"
#include "data/rules/rules_dump.h"
#include "game-mount/game_mount.h"

namespace kestrum::tools {
namespace {

using namespace kestrum::data;

constexpr std::string_view kValueOptions[] = {"--profile", "--engine-res", "--list"};
constexpr std::string_view kFlagOptions[] = {"--general"};

int runRules(const std::vector<std::string>& words) {
  Arguments args(words, kValueOptions, kFlagOptions);
  const auto list = args.option("--list");
  const bool generalOnly = args.flag("--general");
  const std::size_t wanted = list || generalOnly ? 1 : 2;
  args.expectCount(wanted, wanted);
  if (list && generalOnly) throw UsageError("--list and --general exclude each other");

  const ContentProfile& profile = profileFromOption(args.option("--profile"));
  MountedContent content;
  mountGameFolder(content, args.positional()[0], profile, args.option("--engine-res"));
  content.vfs().loadDeferredExtraMixFiles(content.getActiveEngine(), profile);
  content.loadRules();
  const auto rules = content.getRulesModel();

  if (list) {
    const auto lines = listKind(*rules, *list);
    if (!lines) {
      std::string kinds;
      for (const auto k : ruleListKinds()) kinds += (kinds.empty() ? "" : ", ") + std::string(k);
      throw UsageError("Unknown list kind \"" + *list + "\" (one of " + kinds + ")");
    }
    for (const auto& line : *lines) std::cout << line << '\n';
    return 0;
  }
  if (generalOnly) {
    std::cout << rules->globalsJson() << '\n';
    return 0;
  }
  const std::string& name = args.positional()[1];
  const auto json = recordJson(*rules, name);
  if (!json) throw std::runtime_error("No rules record named \"" + name + "\"");
  std::cout << *json << '\n';
  return 0;
}

const CommandRegistration rulesCommand{{"rules", "rules FOLDER (--list KIND | NAME | --general) [--profile P]",
                                        "the rules model of a mounted game folder (lists, a record, the globals)",
                                        runRules}};

}  // namespace
}  // namespace kestrum::tools
