// kestrum-data: inspects game data the way the engine reads it.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "base/log.h"
#include "game_mount.h"

namespace kestrum::tools {
namespace {

std::vector<Command>& commandTable() {
  static std::vector<Command> table;
  return table;
}

std::vector<std::string> splitWords(std::string_view name) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < name.size()) {
    auto space = name.find(' ', start);
    if (space == std::string_view::npos) space = name.size();
    if (space > start) words.emplace_back(name.substr(start, space - start));
    start = space + 1;
  }
  return words;
}

void printHelp(std::ostream& out) {
  out << "Usage: kestrum-data [--verbose] COMMAND ...\n"
         "Inspects game data (MIX archives, mounted game folders) the way the engine reads it.\n\n"
         "Commands:\n";
  auto sorted = registeredCommands();
  std::stable_sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
  std::size_t width = 0;
  for (const auto& c : sorted) width = std::max(width, c.usage.size());
  for (const auto& c : sorted) {
    out << "  " << c.usage << std::string(width - c.usage.size() + 2, ' ') << c.summary << '\n';
  }
  out << "\nOptions:\n"
         "  --verbose   also print the engine's information records on standard error\n"
         "  --help      this text\n\n"
         "Exit status: 0 on success, 1 for bad input (missing file, corrupt archive, unknown name).\n";
}

}  // namespace

CommandRegistration::CommandRegistration(Command command) { commandTable().push_back(std::move(command)); }

const std::vector<Command>& registeredCommands() { return commandTable(); }

std::string usageOf(std::string_view commandName) {
  for (const auto& c : registeredCommands())
    if (c.name == commandName) return "kestrum-data " + std::string(c.usage);
  return "kestrum-data --help";
}

}  // namespace kestrum::tools

int main(int argc, char** argv) {
  using namespace kestrum::tools;
  std::vector<std::string> words(argv + 1, argv + argc);
  bool verbose = false;
  std::erase_if(words, [&](const std::string& w) {
    if (w == "--verbose" || w == "-v") return verbose = true;
    return false;
  });
  if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    printHelp(words.empty() ? std::cerr : std::cout);
    return words.empty() ? 1 : 0;
  }
  setVerboseLogging(verbose);

  const Command* best = nullptr;
  std::size_t bestLength = 0;
  for (const auto& command : registeredCommands()) {
    auto name = splitWords(command.name);
    if (name.size() > words.size() || name.size() <= bestLength) continue;
    if (std::equal(name.begin(), name.end(), words.begin())) {
      best = &command;
      bestLength = name.size();
    }
  }
  if (!best) {
    std::cerr << "kestrum-data: unknown command \"" << words[0] << "\" (see kestrum-data --help)\n";
    return 1;
  }
  std::vector<std::string> rest(words.begin() + static_cast<std::ptrdiff_t>(bestLength), words.end());
  if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
    std::cout << "Usage: " << usageOf(best->name) << "\n" << best->summary << '\n';
    return 0;
  }
  try {
    return best->run(rest);
  } catch (const UsageError& e) {
    std::cerr << "kestrum-data: " << e.what() << " (usage: " << usageOf(best->name) << ")\n";
  } catch (const std::exception& e) {
    std::cerr << "kestrum-data: " << e.what() << '\n';
  }
  return 1;
}
