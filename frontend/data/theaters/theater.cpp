/*
 * Builds a theater from its settings row and answers palette requests for it. Creation first
 * resolves the palettes through the caller's lookup, then constructs the object, hands palettes
 * and lookup over to it and loads the tile files last. The lookup is kept because custom palettes
 * are searched for on each request, under the candidate names derived from the custom name and the
 * theater's extension.
 */
#include "data/theaters/theater.h"

#include <algorithm>

#include "base/game_path.h"
#include "data/ini/ini_file.h"

namespace kestrum::data::theaters {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or the loop would not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Spaces go before dots, so " .lib" becomes "lib"; spaces that follow a leading dot stay.
std::string cleanName(std::string_view name) {
  name = trimmed(name);
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  return std::string(name);
}

std::string extensionLetters(std::string_view extension) {
  while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  return std::string(extension.substr(0, 3));
}

}  // namespace

std::vector<std::string> customPaletteCandidates(std::string_view name, std::string_view extension) {
  const std::string letters = extensionLetters(extension);
  // With ".sno", "unit~~~" becomes "unitsno" here and is then tried as "unitsnosno.pal" and
  // "unitsno.pal".
  const std::string base = replaceAll(cleanName(name), "~~~", letters);
  if (equalsIgnoreCase(base, "lib")) return {};
  if (endsWithIgnoreCase(base, ".pal")) return {base};
  std::vector<std::string> candidates;
  for (auto candidate : {base + letters + ".pal", base + ".pal"}) {
    // Both names are the same when the extension has no letters; the duplicate is dropped so that
    // the lookup is not asked twice.
    const bool seen = std::any_of(candidates.begin(), candidates.end(),
                                  [&](const std::string& c) { return equalsIgnoreCase(c, candidate); });
    if (!seen) candidates.push_back(std::move(candidate));
  }
  return candidates;
}

std::shared_ptr<Theater> Theater::create(const TheaterSettings& settings, const IniFile& theaterIni,
                                         PaletteLookup palettes, LazyResourceCollection<TmpFile>& tmpFiles) {
  const auto required = [&](const std::string& name) {
    auto palette = palettes(name);
    if (!palette) throw TheaterError("Missing palette \"" + name + "\"");
    return palette;
  };
  auto iso = required(settings.isoPaletteName);
  auto unit = required(settings.unitPaletteName);
  auto overlay = required(settings.overlayPaletteName);
  auto anim = palettes(kAnimPaletteName);
  if (!anim) throw TheaterError("Missing anim palette");
  auto lib = palettes(settings.libPaletteName);
  if (!lib) throw TheaterError("Missing lib palette " + settings.libPaletteName);

  auto theater = std::make_shared<Theater>(settings, theaterIni);
  // The lookup may be moved only now: `required` captures it by reference, and the anim and lib
  // palettes are read through it as well.
  theater->palettes_ = std::move(palettes);
  theater->iso_ = std::move(iso);
  theater->unit_ = std::move(unit);
  theater->overlay_ = std::move(overlay);
  theater->anim_ = std::move(anim);
  theater->lib_ = std::move(lib);
  theater->tileSets_.loadTileData(tmpFiles, settings.extension);
  return theater;
}

std::shared_ptr<const images::Palette> Theater::getPalette(PaletteType type, std::string_view customName) const {
  switch (type) {
    case PaletteType::Anim:
      return anim_;
    case PaletteType::Overlay:
      return overlay_;
    case PaletteType::Unit:
      return unit_;
    // Only Custom leaves the switch and reaches the name handling below; the other types ignore
    // customName.
    case PaletteType::Custom:
      break;
    default:
      return iso_;
  }
  if (trimmed(customName).empty()) throw TheaterError("Custom palette name required for PaletteType.Custom");
  const auto candidates = customPaletteCandidates(customName, settings_.extension);
  if (candidates.empty()) return lib_;
  // The first palette found wins, so the name with the theater's letters goes before the plain
  // one.
  for (const auto& candidate : candidates)
    if (auto palette = palettes_(candidate)) return palette;
  throw TheaterError("Custom palette \"" + std::string(customName) + "\" not found");
}

}  // namespace kestrum::data::theaters
