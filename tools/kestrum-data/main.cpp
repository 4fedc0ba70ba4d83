// kestrum-data: inspects game data the way the engine reads it.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/version.h"
#include "commands.h"
#include "game-mount/game_mount.h"

namespace kestrum::tools {
namespace {

constexpr std::size_t kHelpWidth = 80;

// A function-local static, because registrations run during static initialization of several
// source files, whose order is not fixed. Whichever comes first creates the table; a
// namespace-scope vector could still be unconstructed then.
std::vector<Command>& commandTable() {
  static std::vector<Command> table;
  return table;
}

// Splits at spaces only. Runs of spaces give no empty words, so "map  info" yields "map" and
// "info", and an empty name yields an empty vector.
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

// `text` as lines of at most kHelpWidth columns, each starting with `indent` spaces.
std::string wrapped(std::string_view text, std::size_t indent) {
  std::string out;
  std::string line(indent, ' ');
  for (const auto& word : splitWords(text)) {
    // The 1 is the joining space: with 70 columns filled, a 9-letter word still fits (80) and a
    // 10-letter word moves down. The first test keeps a word longer than the width from producing
    // a blank line before it; such a word simply overruns.
    if (line.size() > indent && line.size() + 1 + word.size() > kHelpWidth) {
      out += line + '\n';
      line.assign(indent, ' ');
    }
    if (line.size() > indent) line += ' ';
    line += word;
  }
  return out + line + '\n';
}

// Returns copies, so sorting leaves the registration order alone; that order depends on static
// initialization, and sorting makes the help text stable. An empty family selects every command.
// Taking word [0] requires each registered name to hold at least one word.
std::vector<Command> sortedCommands(std::string_view family = {}) {
  std::vector<Command> out;
  for (const auto& c : registeredCommands())
    if (family.empty() || splitWords(c.name)[0] == family) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
  return out;
}

void printCommandList(std::ostream& out, std::string_view family = {}) {
  for (const auto& c : sortedCommands(family)) out << "  " << c.usage << '\n' << wrapped(c.summary, 6);
}

void printHelp(std::ostream& out) {
  out << "Usage: kestrum-data [--verbose] COMMAND [ARGUMENTS]\n"
      << wrapped(
             "Inspects game data (MIX archives, name hashes, mounted game folders, effective INI files, the "
             "content hash) the way the engine reads it.",
             0)
      << "\nCommands:\n";
  printCommandList(out);
  out << "\nOptions:\n"
         "  --profile P       (folder commands) the content profile: ra2 (the default),\n"
         "                    yr or mental-omega\n"
         "  --engine-res DIR  (folder commands) read the engine's own files (rulestk.ini\n"
         "                    and the others) from DIR instead of the copy built in\n"
         "  --verbose, -v     also print the engine's information records on standard\n"
         "                    error\n"
         "  --version         print the version\n"
         "  --help, -h        this text; after a command, that command's usage\n"
         "  --                end of options: later words are arguments even when they\n"
         "                    begin with \"-\"\n"
         "\n"
         "Exit status: 0 success, 1 bad input (missing file, corrupt archive, unknown\n"
         "name), 2 usage error.\n";
}

// Only the summary is wrapped. The details are printed as they stand and have to bring their own
// indentation and line ends.
void printCommandHelp(const Command& c) {
  std::cout << "Usage: kestrum-data " << c.usage << '\n' << wrapped(c.summary, 0);
  if (!c.details.empty()) std::cout << '\n' << c.details;
}

// Levenshtein distance, for "did you mean".
std::size_t editDistance(std::string_view a, std::string_view b) {
  // A single row of the distance table is kept: after round i, row[j] is the cost of turning the
  // first i characters of a into the first j of b.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous round's value at j - 1, which row[j - 1] no longer has once it is
    // overwritten.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The candidate nearest to `word`, when it is near enough to be a typing slip.
std::string nearest(std::string_view word, const std::vector<std::string>& candidates) {
  std::string best;
  // One more than the largest accepted distance, as the test below is strict. A 4-letter word
  // allows 2 edits and a 9-letter word 3, so "mpa" still finds "map" (2 edits). On a tie the
  // earlier candidate stays; with none close enough the result is empty.
  std::size_t bestDistance = std::max<std::size_t>(2, word.size() / 3) + 1;
  for (const auto& c : candidates) {
    const auto d = editDistance(word, c);
    if (d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

// Distinct words at one position of the command names, as candidates for nearest(). At position 0
// the family is ignored, and "map info" and "map tiles" give a single "map"; at later positions
// only that family's commands count.
std::vector<std::string> wordsAt(std::size_t position, std::string_view family) {
  std::vector<std::string> out;
  for (const auto& c : registeredCommands()) {
    auto words = splitWords(c.name);
    if (words.size() <= position || (position > 0 && words[0] != family)) continue;
    if (std::find(out.begin(), out.end(), words[position]) == out.end()) out.push_back(words[position]);
  }
  return out;
}

// A family is the first word of a command name with two or more words: "map" is one through "map
// info", while a one-word command such as "rules" does not make its word a family.
bool isFamily(std::string_view word) {
  return std::any_of(registeredCommands().begin(), registeredCommands().end(), [&](const Command& c) {
    auto words = splitWords(c.name);
    return words.size() > 1 && words[0] == word;
  });
}

// Explains why findCommand() found nothing and returns the exit status. Needs at least one word.
int unknownCommand(const std::vector<std::string>& words) {
  const std::string& first = words[0];
  if (isFamily(first)) {
    // "map --help" arrives here because "map" alone is not a command. Help that was asked for goes
    // to standard output with status 0; a forgotten subcommand prints the same list on standard
    // error as a usage error.
    if (words.size() < 2 || words[1].starts_with("-")) {
      const bool asked = words.size() >= 2 && (words[1] == "--help" || words[1] == "-h");
      std::ostream& out = asked ? std::cout : std::cerr;
      if (!asked) out << "kestrum-data " << first << ": a subcommand is needed\n";
      out << "Commands of kestrum-data " << first << ":\n";
      printCommandList(out, first);
      return asked ? 0 : kExitUsage;
    }
    std::cerr << "kestrum-data: unknown command \"" << first << ' ' << words[1] << '"';
    if (auto guess = nearest(words[1], wordsAt(1, first)); !guess.empty())
      std::cerr << "; did you mean \"" << first << ' ' << guess << "\"?";
    std::cerr << " (see kestrum-data " << first << " --help)\n";
    return kExitUsage;
  }
  std::cerr << "kestrum-data: unknown command \"" << first << '"';
  if (auto guess = nearest(first, wordsAt(0, {})); !guess.empty()) std::cerr << "; did you mean \"" << guess << "\"?";
  std::cerr << " (see kestrum-data --help)\n";
  return kExitUsage;
}

// The longest matching name wins, whatever the registration order. For "map info x.map" it returns
// "map info" with length 2, so the caller knows the arguments start at the third word. The pointer
// leads into the command table and would dangle if another command were registered.
const Command* findCommand(const std::vector<std::string>& words, std::size_t& length) {
  const Command* best = nullptr;
  length = 0;
  for (const auto& command : registeredCommands()) {
    auto name = splitWords(command.name);
    // The first test also keeps std::equal from reading past the end of words; the second skips
    // names that could not beat the current match.
    if (name.size() > words.size() || name.size() <= length) continue;
    if (std::equal(name.begin(), name.end(), words.begin())) {
      best = &command;
      length = name.size();
    }
  }
  return best;
}

}  // namespace

// Runs before main() for the namespace-scope registration objects of the command files, so
// defining such an object is all it takes to add a command.
CommandRegistration::CommandRegistration(Command command) { commandTable().push_back(std::move(command)); }

const std::vector<Command>& registeredCommands() { return commandTable(); }

std::string usageOf(std::string_view commandName) {
  for (const auto& c : registeredCommands())
    if (c.name == commandName) return "kestrum-data " + std::string(c.usage);
  return "kestrum-data --help";
}

// Takes the words after the program name and returns the exit status. Program options are consumed
// first, then the command name is matched, and what remains goes to the command.
int runMain(std::vector<std::string> words) {
  // Options of the program itself come before the command.
  bool verbose = false;
  while (!words.empty() && words[0].starts_with("-")) {
    const std::string option = words[0];
    if (option == "--verbose" || option == "-v") {
      verbose = true;
    } else if (option == "--help" || option == "-h") {
      printHelp(std::cout);
      return 0;
    } else if (option == "--version") {
      std::cout << "kestrum-data " << kestrum::engineVersion() << '\n';
      return 0;
    } else {
      std::cerr << "kestrum-data: unknown option " << option << " (see kestrum-data --help)\n";
      return kExitUsage;
    }
    words.erase(words.begin());
  }
  if (words.empty()) {
    printHelp(std::cerr);
    return kExitUsage;
  }
  // Words after "help" are ignored; help on one command is asked for with --help behind its name.
  if (words[0] == "help") {
    printHelp(std::cout);
    return 0;
  }
  setVerboseLogging(verbose);

  std::size_t length = 0;
  const Command* command = findCommand(words, length);
  if (!command) return unknownCommand(words);
  std::vector<std::string> rest(words.begin() + static_cast<std::ptrdiff_t>(length), words.end());
  // Words from "--" on are not searched, so a file really named "-h" can be passed as "-- -h".
  const auto end = std::find(rest.begin(), rest.end(), "--");
  if (std::find(rest.begin(), end, "--help") != end || std::find(rest.begin(), end, "-h") != end) {
    printCommandHelp(*command);
    return 0;
  }
  // --verbose is also taken after the command, up to "--".
  for (auto it = rest.begin(); it != rest.end() && *it != "--";) {
    if (*it == "--verbose" || *it == "-v") {
      setVerboseLogging(true);
      it = rest.erase(it);
    } else {
      ++it;
    }
  }
  // Commands report failure by throwing. A usage error gets the command's usage line and its own
  // status; other standard exceptions print their message and drop out to the bad-input status
  // below.
  try {
    return command->run(rest);
  } catch (const UsageError& e) {
    std::cerr << "kestrum-data: " << e.what() << " (usage: " << usageOf(command->name) << ")\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "kestrum-data: " << e.what() << '\n';
  }
  return kExitBadInput;
}

}  // namespace kestrum::tools

// Skips argv[0], so words[0] is the first word the user typed.
int main(int argc, char** argv) { return kestrum::tools::runMain(std::vector<std::string>(argv + 1, argv + argc)); }
