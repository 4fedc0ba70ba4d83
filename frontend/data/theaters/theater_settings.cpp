/*
 * Holds the constant theater rows of both engines and the lookups over them. A row is found by a
 * linear search in the engine's list: the find function reports a missing one as nullptr, while
 * the get functions build on it and throw, so they share one error message. The pointers and
 * references handed out lead into the static tables, so callers neither own nor free them.
 */
#include "data/theaters/theater_settings.h"

#include <stdexcept>

#include "base/game_path.h"

namespace kestrum::data::theaters {
namespace {

struct TypeName {
  TheaterType type;
  std::string_view name;
};

constexpr TypeName kTypeNames[] = {
    {TheaterType::None, "None"},         {TheaterType::Temperate, "Temperate"},
    {TheaterType::Urban, "Urban"},       {TheaterType::Snow, "Snow"},
    {TheaterType::Lunar, "Lunar"},       {TheaterType::Desert, "Desert"},
    {TheaterType::NewUrban, "NewUrban"}, {TheaterType::All, "All"},
};

// The initialiser is positional, so its order must follow the fields of TheaterSettings. Most
// arguments are plain strings, and two swapped palette names would still compile.
TheaterSettings row(TheaterType type, std::string ini, std::vector<std::string> mixes, std::string extension,
                    char letter, std::string iso, std::string unit, std::string overlay, std::string lib) {
  return {type,           std::move(ini),  std::move(mixes),   std::move(extension), letter,
          std::move(iso), std::move(unit), std::move(overlay), std::move(lib)};
}

// The rows hold strings and vectors and are therefore built during static initialisation; static
// objects in other source files must not rely on them being filled yet.
const std::vector<TheaterSettings> kRa2 = {
    row(TheaterType::Temperate, "temperat.ini", {"isotemp.mix", "temperat.mix", "tem.mix"}, ".tem", 'T', "isotem.pal",
        "unittem.pal", "temperat.pal", "libtem.pal"),
    row(TheaterType::Snow, "snow.ini", {"isosnow.mix", "snow.mix", "sno.mix"}, ".sno", 'A', "isosno.pal", "unitsno.pal",
        "snow.pal", "libsno.pal"),
    row(TheaterType::Urban, "urban.ini", {"isourb.mix", "urb.mix", "urban.mix"}, ".urb", 'U', "isourb.pal",
        "uniturb.pal", "urban.pal", "liburb.pal"),
};

// The place in a list is the mount order and does not follow one pattern: isotemp.mix stands
// before isotemmd.mix, but isosnomd.mix before isosnow.mix. Sorting the lists would change that
// order.
const std::vector<TheaterSettings> kYr = {
    row(TheaterType::Temperate, "temperatmd.ini", {"isotemp.mix", "isotemmd.mix", "temperat.mix", "tem.mix"}, ".tem",
        'T', "isotem.pal", "unittem.pal", "temperat.pal", "libtem.pal"),
    row(TheaterType::Snow, "snowmd.ini", {"isosnomd.mix", "snowmd.mix", "isosnow.mix", "snow.mix", "sno.mix"}, ".sno",
        'A', "isosno.pal", "unitsno.pal", "snow.pal", "libsno.pal"),
    row(TheaterType::Urban, "urbanmd.ini", {"isourbmd.mix", "isourb.mix", "urb.mix", "urban.mix"}, ".urb", 'U',
        "isourb.pal", "uniturb.pal", "urban.pal", "liburb.pal"),
    row(TheaterType::NewUrban, "urbannmd.ini", {"isoubnmd.mix", "isoubn.mix", "ubn.mix", "urbann.mix"}, ".ubn", 'N',
        "isoubn.pal", "unitubn.pal", "urbann.pal", "libubn.pal"),
    row(TheaterType::Desert, "desertmd.ini", {"isodesmd.mix", "desert.mix", "des.mix", "isodes.mix"}, ".des", 'D',
        "isodes.pal", "unitdes.pal", "desert.pal", "libdes.pal"),
    row(TheaterType::Lunar, "lunarmd.ini", {"isolunmd.mix", "isolun.mix", "lun.mix", "lunar.mix"}, ".lun", 'L',
        "isolun.pal", "unitlun.pal", "lunar.pal", "liblun.pal"),
};

}  // namespace

// A mix of bits such as Temperate | Snow = 5 matches no entry and also gives "None".
std::string_view theaterTypeName(TheaterType type) {
  for (const auto& n : kTypeNames)
    if (n.type == type) return n.name;
  return "None";
}

std::optional<TheaterType> theaterTypeFromName(std::string_view name) {
  for (const auto& n : kTypeNames) {
    // These two are in the table so that theaterTypeName can print them. Neither is a single
    // theater with a settings row, so the text "All" gives nullopt.
    if (n.type == TheaterType::None || n.type == TheaterType::All) continue;
    if (equalsIgnoreCase(n.name, name)) return n.type;
  }
  return std::nullopt;
}

const std::vector<TheaterSettings>& theaterSettings(EngineType engine) {
  // Any engine other than YurisRevenge gets the base game's rows.
  return engine == EngineType::YurisRevenge ? kYr : kRa2;
}

const TheaterSettings* findTheaterSettings(EngineType engine, TheaterType type) {
  // The loop variable must stay a reference, as the address returned has to be that of the table
  // row and not of a copy.
  for (const auto& settings : theaterSettings(engine))
    if (settings.type == type) return &settings;
  return nullptr;
}

const TheaterSettings& getTheaterSettings(EngineType engine, TheaterType type) {
  if (const auto* settings = findTheaterSettings(engine, type)) return *settings;
  throw std::invalid_argument("Unsupported theater \"" + std::string(theaterTypeName(type)) + "\" for engine \"" +
                              std::string(engineTypeName(engine)) + "\"");
}

const TheaterSettings& getTheaterSettings(std::string_view engine, TheaterType type) {
  // Engine names are compared with their case, unlike theater names, so "redalert2" ends in the
  // throw.
  for (const auto candidate : {EngineType::RedAlert2, EngineType::YurisRevenge})
    if (engineTypeName(candidate) == engine) return getTheaterSettings(candidate, type);
  throw std::invalid_argument("Unknown engineType \"" + std::string(engine) + "\"");
}

const std::string& getTheaterIni(EngineType engine, TheaterType type) {
  return getTheaterSettings(engine, type).theaterIni;
}

}  // namespace kestrum::data::theaters
