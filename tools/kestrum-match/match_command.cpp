/*
 * Turns the words of the command line into a checked MatchCommand, or throws a UsageError that
 * says what was wrong. One pass over the words separates positional arguments from options and
 * converts each value as it is met. Rules that involve several options are applied after that
 * pass, so the order of the options does not matter for them. The command then takes one of three
 * ways out: help, a replay, or a new match whose missing players are filled in.
 */
#include "match_command.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "game-mount/usage_error.h"

namespace kestrum::tools {

// The constant has external linkage because the header declares it extern. Without that
// declaration a namespace-scope const would be private to this file.
const std::string_view kMatchUsage =
    "Usage: kestrum-match FOLDER MAP [--profile P] [--player NAME:COUNTRY:COLOR:START]...\n"
    "                     [--ai COUNTRY:COLOR:START]... [--game-id ID] [--timestamp MS]\n"
    "                     [--ticks N] [--hash-every K] [--actions FILE] [--dump-objects]\n"
    "                     [--record OUT]\n"
    "       kestrum-match FOLDER --replay FILE [--profile P] [--hash-every K]\n"
    "Builds a skirmish match on MAP of the game folder FOLDER, runs N ticks (default 900)\n"
    "and prints the world hash before every K-th tick (\"t 0xHHHHHHHH\") and after the\n"
    "last one (\"final N 0xHHHHHHHH\").\n"
    "  --profile P       the content profile: ra2 (the default), yr or mental-omega\n"
    "  --player ...      a human player; COUNTRY, COLOR and START are multiplayer\n"
    "                    indexes or \"random\" (default: one player \"Player\", all random)\n"
    "  --ai ...          an AI player (default: one, all random)\n"
    "  --game-id ID      the game id that seeds the random generator (default \"0\")\n"
    "  --timestamp MS    the start timestamp in milliseconds (default 0)\n"
    "  --actions FILE    actions to process, one a line: TICK PLAYERNUMBER ACTIONTYPE\n"
    "                    HEXPAYLOAD (\"-\" for an empty payload; ACTIONTYPE a number or name)\n"
    "  --dump-objects    after the run, one line per spawned object in id order:\n"
    "                    ID KIND NAME OWNER RX RY TASKS\n"
    "  --record OUT      write the replay of the run to OUT (needs a --timestamp in whole\n"
    "                    seconds, as a replay keeps the start time in seconds)\n"
    "  --replay FILE     play the replay FILE back on its recorded map and players,\n"
    "                    checking every recorded hash; the last line is \"replay verified\n"
    "                    through tick N\", or the run stops with the desync message\n";

namespace {

// Empty parts are kept, so "1::2" gives "1", "" and "2", and an empty text gives one empty part.
// Callers rely on this to tell a missing value from a wrong number of parts. There is no escape
// for a colon, so a player name cannot contain one.
std::vector<std::string> splitColons(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

// Accepts plain decimal digits that fill the whole text. A sign, a blank, an empty text, a value
// above max or one that overflows 64 bits gives nullopt, and the caller words the error.
std::optional<std::uint64_t> wholeNumber(std::string_view text, std::uint64_t max) {
  std::uint64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value > max) return std::nullopt;
  return value;
}

// A lobby choice: an index the lobby lists, or "random".
std::optional<double> choice(const std::string& text) {
  if (text == "random") return sim::kRandomChoice;
  // Values from 0 to 255 pass here, whether or not the rules have such an index.
  if (const auto v = wholeNumber(text, 255)) return static_cast<double>(*v);
  return std::nullopt;
}

// The part count is tested before each index into parts, so a short text leaves the choices empty
// instead of reading past the end. "Player:3:random:0" gives country 3, a random color and start
// 0. The name must not be empty.
sim::HumanPlayerOptions humanOf(const std::string& text) {
  const auto parts = splitColons(text);
  const auto country = parts.size() == 4 ? choice(parts[1]) : std::nullopt;
  const auto color = parts.size() == 4 ? choice(parts[2]) : std::nullopt;
  const auto start = parts.size() == 4 ? choice(parts[3]) : std::nullopt;
  if (parts.size() != 4 || parts[0].empty() || !country || !color || !start)
    throw UsageError("--player takes NAME:COUNTRY:COLOR:START (indexes or \"random\"), not \"" + text + "\"");
  sim::HumanPlayerOptions player;
  player.name = parts[0];
  player.countryId = *country;
  player.colorId = *color;
  player.startPos = *start;
  return player;
}

// With a wrong number of parts all three choices stay empty, so the one test below also catches
// that case.
sim::AiPlayerOptions aiOf(const std::string& text) {
  const auto parts = splitColons(text);
  const auto country = parts.size() == 3 ? choice(parts[0]) : std::nullopt;
  const auto color = parts.size() == 3 ? choice(parts[1]) : std::nullopt;
  const auto start = parts.size() == 3 ? choice(parts[2]) : std::nullopt;
  if (!country || !color || !start)
    throw UsageError("--ai takes COUNTRY:COLOR:START (indexes or \"random\"), not \"" + text + "\"");
  sim::AiPlayerOptions ai;
  ai.countryId = *country;
  ai.colorId = *color;
  ai.startPos = *start;
  return ai;
}

// The 32-bit maximum passed to wholeNumber makes the final cast lossless. The message can say
// "from 1" because the callers pass a min of 0 or 1; another min would need another text.
std::uint32_t count(const std::string& option, const std::string& text, std::uint32_t min) {
  const auto v = wholeNumber(text, std::numeric_limits<std::uint32_t>::max());
  if (!v || *v < min)
    throw UsageError(option + " takes a whole number" + (min > 0 ? " from 1" : "") + ", not \"" + text + "\"");
  return static_cast<std::uint32_t>(*v);
}

}  // namespace

MatchCommand parseMatchCommand(std::span<const std::string> words) {
  MatchCommand command;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    // A word that does not begin with two dashes is positional, and so is a lone "-" or "-x".
    // After a bare "--" everything is positional, which lets a folder name begin with dashes.
    if (optionsEnded || word.size() < 2 || word.rfind("--", 0) != 0) {
      positional.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    // Parsing goes on after --help, so a later unknown option or bad value still throws. The
    // checks for missing arguments are skipped.
    if (word == "--help") {
      command.help = true;
      continue;
    }
    if (word == "--dump-objects") {
      command.dumpObjects = true;
      continue;
    }
    std::optional<std::string> value;
    // The first "=" splits the word: "--ticks=5" becomes "--ticks" with the value "5". "--ticks="
    // has an empty value, which counts as given, so the next word is not taken.
    if (const auto eq = word.find('='); eq != std::string::npos) {
      value = word.substr(eq + 1);
      word.resize(eq);
    }
    static constexpr std::string_view kValueOptions[] = {"--profile",   "--player", "--ai",         "--game-id",
                                                         "--timestamp", "--ticks",  "--hash-every", "--actions",
                                                         "--record",    "--replay"};
    // The name is checked before a value is fetched, so a mistyped option is reported as unknown
    // and not as lacking a value.
    bool known = false;
    for (const auto name : kValueOptions) known = known || word == name;
    if (!known) throw UsageError("unknown option " + word);
    if (!value) {
      if (i + 1 >= words.size()) throw UsageError(word + " needs a value");
      // The next word is taken whatever it looks like, even with leading dashes, and the increment
      // keeps the loop from reading it again.
      value = words[++i];
    }
    if (word == "--profile") {
      command.profile = *value;
    } else if (word == "--player") {
      // Each --player adds a player in command-line order, and --ai works the same way. For the
      // single-valued options a repeat replaces the earlier value.
      command.players.push_back(humanOf(*value));
    } else if (word == "--ai") {
      command.ais.push_back(aiOf(*value));
    } else if (word == "--game-id") {
      command.gameId = *value;
    } else if (word == "--timestamp") {
      // Whole milliseconds that a double holds exactly.
      const auto ms = wholeNumber(*value, (std::uint64_t{1} << 53) - 1);
      if (!ms) throw UsageError("--timestamp takes whole milliseconds, not \"" + *value + "\"");
      command.timestamp = static_cast<double>(*ms);
    } else if (word == "--ticks") {
      command.ticks = count(word, *value, 0);
    } else if (word == "--hash-every") {
      // The minimum of 1 matters because the runner takes the tick modulo this number, and zero
      // would be a division by zero.
      command.hashEvery = count(word, *value, 1);
    } else if (word == "--record") {
      command.recordFile = *value;
    } else if (word == "--replay") {
      command.replayFile = *value;
    } else {
      // This branch is left for --actions, the one name in kValueOptions not tested above. A new
      // value option needs its own branch before it, or its value would land in actionsFile.
      command.actionsFile = *value;
    }
  }
  if (command.help) return command;
  // A replay brings its own map and players, so the map stays empty and no default players are
  // added.
  if (command.replayFile) {
    if (positional.empty()) throw UsageError("missing FOLDER");
    if (positional.size() > 1)
      throw UsageError("unexpected argument \"" + positional[1] + "\" (a replay names its map)");
    if (command.recordFile) throw UsageError("--record and --replay cannot be combined");
    command.folder = positional[0];
    return command;
  }
  // 2000 passes, while 1500 leaves a remainder of 500 and is refused, since the replay header
  // would lose the half second.
  if (command.recordFile && std::fmod(command.timestamp, 1000) != 0) {
    throw UsageError("--record needs a --timestamp in whole seconds (a replay keeps the start time in seconds)");
  }
  if (positional.size() < 2) throw UsageError(positional.empty() ? "missing FOLDER and MAP" : "missing MAP");
  if (positional.size() > 2) throw UsageError("unexpected argument \"" + positional[2] + "\"");
  command.folder = positional[0];
  command.map = positional[1];
  // Defaults are added after the pass, so they never join players given on the command line. The
  // two lists are filled independently: naming a human still adds the default AI.
  if (command.players.empty()) command.players.push_back(sim::HumanPlayerOptions{"Player"});
  if (command.ais.empty()) command.ais.emplace_back();
  return command;
}

}  // namespace kestrum::tools
