/*
 * Converts game options to JSON text and back. The tables pair a JSON name with a pointer to the
 * struct member, and write and read both loop over them, so one new row covers both directions.
 * Player lists and AI difficulty don't fit the tables and are handled in the two public functions.
 * Reading is strict: an expected member that is missing or of the wrong type throws
 * std::invalid_argument naming its path, and the caller gets no partly filled options.
 */
#include "sim/replays/game_options_json.h"

#include <cmath>
#include <stdexcept>

#include "data/rules/state_value.h"

namespace kestrum::sim::replays {

namespace {

using data::StateValue;

// One table of the option members: written and read by the same two loops.
template <class T>
struct Field {
  const char* name;
  // Set exactly one of the three pointers. The loops test number, then flag, and take anything
  // else as text, so a row with none set would go through a null member pointer.
  double T::*number = nullptr;
  bool T::*flag = nullptr;
  std::string T::*text = nullptr;
};

// The pointer's position picks the kind: a flag needs one nullptr before it, a text two. Each row
// is mandatory when reading, so adding one makes JSON written without it fail to load.
const Field<GameOptions> kOptionFields[] = {
    {"gameSpeed", &GameOptions::gameSpeed},
    {"credits", &GameOptions::credits},
    {"unitCount", &GameOptions::unitCount},
    {"shortGame", nullptr, &GameOptions::shortGame},
    {"superWeapons", nullptr, &GameOptions::superWeapons},
    {"buildOffAlly", nullptr, &GameOptions::buildOffAlly},
    {"mcvRepacks", nullptr, &GameOptions::mcvRepacks},
    {"cratesAppear", nullptr, &GameOptions::cratesAppear},
    {"gameMode", &GameOptions::gameMode},
    {"hostTeams", nullptr, &GameOptions::hostTeams},
    {"mapTitle", nullptr, nullptr, &GameOptions::mapTitle},
    {"maxSlots", &GameOptions::maxSlots},
    {"mapOfficial", nullptr, &GameOptions::mapOfficial},
    {"mapSizeBytes", &GameOptions::mapSizeBytes},
    {"mapName", nullptr, nullptr, &GameOptions::mapName},
    {"mapDigest", nullptr, nullptr, &GameOptions::mapDigest},
    {"destroyableBridges", nullptr, &GameOptions::destroyableBridges},
    {"multiEngineer", nullptr, &GameOptions::multiEngineer},
    {"noDogEngiKills", nullptr, &GameOptions::noDogEngiKills},
};

const Field<HumanPlayerOptions> kHumanFields[] = {
    {"name", nullptr, nullptr, &HumanPlayerOptions::name},
    {"countryId", &HumanPlayerOptions::countryId},
    {"colorId", &HumanPlayerOptions::colorId},
    {"startPos", &HumanPlayerOptions::startPos},
    {"teamId", &HumanPlayerOptions::teamId},
};

const Field<AiPlayerOptions> kAiFields[] = {
    {"countryId", &AiPlayerOptions::countryId},
    {"colorId", &AiPlayerOptions::colorId},
    {"startPos", &AiPlayerOptions::startPos},
    {"teamId", &AiPlayerOptions::teamId},
};

template <class T, std::size_t N>
void write(StateValue::Object& out, const T& record, const Field<T> (&fields)[N]) {
  for (const auto& f : fields) {
    StateValue v;
    if (f.number) {
      v.value = record.*(f.number);
    } else if (f.flag) {
      v.value = record.*(f.flag);
    } else {
      v.value = record.*(f.text);
    }
    out.emplace_back(f.name, std::move(v));
  }
}

[[noreturn]] void invalid(const std::string& member) { throw std::invalid_argument("Invalid game options: " + member); }

template <class T, std::size_t N>
void read(const StateValue& in, T& record, const Field<T> (&fields)[N], const std::string& path) {
  if (!in.isObject()) invalid(path.empty() ? "expected an object" : path);
  for (const auto& f : fields) {
    const StateValue* v = in.member(f.name);
    // The path for the error text, such as humanPlayers[1].teamId; top-level members have no
    // prefix.
    const std::string where = path.empty() ? f.name : path + "." + f.name;
    if (!v) invalid(where);
    if (f.number) {
      // The type test comes first because std::get on the wrong alternative would throw
      // std::bad_variant_access, without the path.
      if (!v->isNumber() || !std::isfinite(std::get<double>(v->value))) invalid(where);
      record.*(f.number) = std::get<double>(v->value);
    } else if (f.flag) {
      if (!std::holds_alternative<bool>(v->value)) invalid(where);
      record.*(f.flag) = std::get<bool>(v->value);
    } else {
      if (!v->isString()) invalid(where);
      record.*(f.text) = std::get<std::string>(v->value);
    }
  }
}

StateValue objectOf(StateValue::Object members) {
  StateValue v;
  v.value = std::move(members);
  return v;
}

}  // namespace

std::string gameOptionsToJson(const GameOptions& options) {
  StateValue::Object out;
  write(out, options, kOptionFields);
  StateValue::Array humans;
  for (const auto& human : options.humanPlayers) {
    StateValue::Object h;
    write(h, human, kHumanFields);
    humans.push_back(objectOf(std::move(h)));
  }
  StateValue::Array ais;
  for (const auto& slot : options.aiPlayers) {
    if (!slot) {
      // An empty slot still takes its place in the array, so later slots keep their index: an
      // empty slot followed by an AI gives two elements.
      ais.emplace_back();
      continue;
    }
    StateValue::Object a;
    // Difficulty is an enum, which none of the Field pointers can hold, so it is written by hand
    // as its number.
    a.emplace_back("difficulty", StateValue{static_cast<double>(slot->difficulty)});
    write(a, *slot, kAiFields);
    ais.push_back(objectOf(std::move(a)));
  }
  StateValue h, a;
  h.value = std::move(humans);
  a.value = std::move(ais);
  out.emplace_back("humanPlayers", std::move(h));
  out.emplace_back("aiPlayers", std::move(a));
  return objectOf(std::move(out)).toJson();
}

GameOptions gameOptionsFromJson(std::string_view json) {
  StateValue in;
  try {
    in = StateValue::parse(json);
  } catch (const std::invalid_argument& e) {
    // Parse errors get the same exception type and prefix as bad members, so callers handle one
    // form.
    invalid(e.what());
  }
  GameOptions options;
  // This also establishes that the root is an object before the member lookups below.
  read(in, options, kOptionFields, "");
  const StateValue* humans = in.member("humanPlayers");
  if (!humans || !humans->isArray()) invalid("humanPlayers");
  const auto& humanList = std::get<StateValue::Array>(humans->value);
  for (std::size_t i = 0; i < humanList.size(); ++i) {
    HumanPlayerOptions human;
    read(humanList[i], human, kHumanFields, "humanPlayers[" + std::to_string(i) + "]");
    options.humanPlayers.push_back(std::move(human));
  }
  const StateValue* ais = in.member("aiPlayers");
  if (!ais || !ais->isArray()) invalid("aiPlayers");
  const auto& aiList = std::get<StateValue::Array>(ais->value);
  for (std::size_t i = 0; i < aiList.size(); ++i) {
    const std::string path = "aiPlayers[" + std::to_string(i) + "]";
    if (std::holds_alternative<std::nullptr_t>(aiList[i].value)) {
      options.aiPlayers.emplace_back();
      continue;
    }
    AiPlayerOptions ai;
    read(aiList[i], ai, kAiFields, path);
    const StateValue* difficulty = aiList[i].member("difficulty");
    if (!difficulty || !difficulty->isNumber()) invalid(path + ".difficulty");
    const double d = std::get<double>(difficulty->value);
    // NaN passes both range tests but fails the floor comparison, as it never equals itself; 2.5
    // fails because its floor is 2. The enum cast below relies on a whole number from 0 to 5.
    if (d < 0 || d > 5 || std::floor(d) != d) invalid(path + ".difficulty");
    ai.difficulty = static_cast<AiDifficulty>(static_cast<int>(d));
    options.aiPlayers.emplace_back(ai);
  }
  return options;
}

}  // namespace kestrum::sim::replays
