#pragma once
// Theater: one loaded theater of a match: its settings row, the five palettes
// it resolved when it was created (iso, overlay, unit, anim, lib) and its
// tile-set catalogue with every TMP file found.
//
// Model and invariants
// - Creation fails unless the iso, unit and overlay palettes of the row,
//   "anim.pal" and the lib palette all exist; missing tile files only leave
//   entries without files.
// - getPalette never fails for the fixed types (anything unknown gives the
//   iso palette). Custom palettes are looked up when asked, through the
//   lookup the creator gave: names are trimmed, leading dots dropped, "~~~"
//   becomes the first three letters of the theater extension, "lib" (any
//   case) is the lib palette, a ".pal" name is used as it is, and any other
//   name is tried as "<name><ext>.pal", then "<name>.pal".
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/images/palette.h"
#include "data/theaters/theater_settings.h"
#include "data/theaters/tile_sets.h"

namespace kestrum::data::theaters {

class TheaterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class PaletteType : std::uint8_t { None = 0, Iso = 1, Unit = 2, Overlay = 3, Anim = 4, Custom = 5, Default = 6 };

// A palette by file name; nullptr when the mounted content has none.
using PaletteLookup = std::function<std::shared_ptr<const images::Palette>(std::string_view name)>;

// The file names a custom palette name is looked for under, in order; empty
// for "lib" (the lib palette itself). `extension` is the theater's, with or
// without its dot (".sno").
std::vector<std::string> customPaletteCandidates(std::string_view name, std::string_view extension);

class Theater {
 public:
  // Throws TheaterError "Missing palette "<name>"", "Missing anim palette",
  // "Missing lib palette <name>", and TileSetsError from the catalogue.
  static std::shared_ptr<Theater> create(const TheaterSettings& settings, const IniFile& theaterIni,
                                         PaletteLookup palettes, LazyResourceCollection<TmpFile>& tmpFiles);

  TheaterType type() const { return settings_.type; }
  const TheaterSettings& settings() const { return settings_; }
  const TileSets& tileSets() const { return tileSets_; }
  const images::Palette& isoPalette() const { return *iso_; }
  const images::Palette& overlayPalette() const { return *overlay_; }
  const images::Palette& unitPalette() const { return *unit_; }
  const images::Palette& animPalette() const { return *anim_; }
  const images::Palette& libPalette() const { return *lib_; }

  // Throws TheaterError "Custom palette name required for PaletteType.Custom"
  // and "Custom palette "<name>" not found".
  std::shared_ptr<const images::Palette> getPalette(PaletteType type, std::string_view customName = {}) const;

  // Use create: a theater straight from here has no palettes yet.
  Theater(const TheaterSettings& settings, const IniFile& theaterIni) : settings_(settings), tileSets_(theaterIni) {}

 private:
  TheaterSettings settings_;
  TileSets tileSets_;
  PaletteLookup palettes_;
  std::shared_ptr<const images::Palette> iso_, overlay_, unit_, anim_, lib_;
};

}  // namespace kestrum::data::theaters
