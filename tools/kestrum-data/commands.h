#pragma once
// The subcommands of kestrum-data. Each source file registers its own with a
// static CommandRegistration, so that a new family of commands is one new
// file in this folder:
//
//   namespace {
//   int runIniFile(const kestrum::tools::Arguments& args) { ... }
//   const kestrum::tools::CommandRegistration iniFile{
//       {"ini file", "ini file PATH", "parse one loose INI file and print it", runIniFile}};
//   }
//
// A command's name is one or more words ("hash", "mix list"); the dispatcher
// picks the longest registered name that the command line starts with and
// hands the remaining words to it. Commands write results on standard output
// and report a wrong command line by throwing UsageError (printed with the
// usage line, exit status 2) and bad input by throwing any other exception
// (printed as it is, exit status 1); either way with a one-line message on
// standard error.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game-mount/usage_error.h"

namespace kestrum::tools {

// The words after the command name, with options pulled out. Options that take
// a value ("--profile yr", "-o out.bin", also "--profile=yr") must be declared
// by the command; everything else is positional. "--" ends the options: every
// later word is positional, even one that begins with "-". A lone "-" is
// positional (standard input or output, where the command says so).
class Arguments {
 public:
  Arguments(std::vector<std::string> words, std::span<const std::string_view> valueOptions,
            std::span<const std::string_view> flagOptions);

  const std::vector<std::string>& positional() const { return positional_; }
  // The positional word at `index`; UsageError naming `what` when missing.
  const std::string& required(std::size_t index, std::string_view what) const;
  std::optional<std::string> option(std::string_view name) const;
  bool flag(std::string_view name) const;
  // UsageError unless there are exactly `count` positional words.
  void expectCount(std::size_t min, std::size_t max) const;

 private:
  std::vector<std::string> positional_;
  std::vector<std::pair<std::string, std::string>> options_;
  std::vector<std::string> flags_;
};

struct Command {
  std::string_view name;                              // "mix list"
  std::string_view usage;                             // "mix list FILE [--names FILE]"
  std::string_view summary;                           // one line for --help
  int (*run)(const std::vector<std::string>& words);  // words after the name; returns the exit status
  std::string_view details = {};                      // more lines for "COMMAND --help": options and output format
};

struct CommandRegistration {
  explicit CommandRegistration(Command command);
};

const std::vector<Command>& registeredCommands();

// The usage line of a registered command ("kestrum-data mix list FILE ...").
std::string usageOf(std::string_view commandName);

}  // namespace kestrum::tools
