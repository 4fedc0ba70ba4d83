#pragma once
// The theater table: for each engine and theater, the theater INI, the
// archives that hold its tiles (mounted in the order listed), the tile files'
// extension, the letter of theater-specific art names and the four palettes.
// Every theater also draws animations with "anim.pal".
//
// The table is constant data; the expansion supports all six theaters, the
// base game only temperate, snow and urban.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/vfs/content_profile.h"

namespace kestrum::data::theaters {

// Bit values, so that a set of theaters fits one mask (All).
enum class TheaterType : std::uint8_t {
  None = 0,
  Temperate = 1,
  Urban = 2,
  Snow = 4,
  Lunar = 8,
  Desert = 16,
  NewUrban = 32,
  All = 63,
};

std::string_view theaterTypeName(TheaterType type);  // "Temperate", "NewUrban", ...
// "temperate", "snow", "urban", "newurban", "desert", "lunar" (any case).
std::optional<TheaterType> theaterTypeFromName(std::string_view name);

struct TheaterSettings {
  TheaterType type = TheaterType::None;
  std::string theaterIni;
  std::vector<std::string> mixes;  // mount order
  std::string extension;           // ".tem"
  char newTheaterChar = 0;         // 'T'
  std::string isoPaletteName;
  std::string unitPaletteName;
  std::string overlayPaletteName;
  std::string libPaletteName;
};

inline constexpr std::string_view kAnimPaletteName = "anim.pal";

// The engine's rows, in table order.
const std::vector<TheaterSettings>& theaterSettings(EngineType engine);
// nullptr when the engine has no such theater.
const TheaterSettings* findTheaterSettings(EngineType engine, TheaterType type);
// Throws std::invalid_argument "Unsupported theater "<type>" for engine "<engine>"".
const TheaterSettings& getTheaterSettings(EngineType engine, TheaterType type);
// The engine by name ("RedAlert2", "YurisRevenge"); else std::invalid_argument
// "Unknown engineType "<engine>"".
const TheaterSettings& getTheaterSettings(std::string_view engine, TheaterType type);
const std::string& getTheaterIni(EngineType engine, TheaterType type);

}  // namespace kestrum::data::theaters
