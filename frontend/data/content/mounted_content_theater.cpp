// The theater calls of MountedContent: mounting a theater's archives, the
// cached Theater objects and the TMP and palette caches they read.
#include <algorithm>
#include <stdexcept>

#include "base/game_path.h"
#include "base/log.h"
#include "data/content/mounted_content.h"
#include "data/ini/ini_file.h"
#include "data/theaters/theater.h"
#include "data/theaters/tmp_file.h"

namespace kestrum::data {

using theaters::Theater;
using theaters::TheaterType;

// Clearing theaterMounts_ drops only the record of what was mounted; no archive is removed here.
// Theaters already handed out live on through their shared pointers.
void MountedContent::forgetTheaterState() {
  tileData_->clearAll();
  theaterPalettes_->clearAll();
  theaters_.clear();
  theaterMounts_.clear();
  activeTheater_.reset();
}

void MountedContent::pointTheaterCollectionsAt(const VirtualFileSystem* vfs) {
  tileData_->setVfs(vfs);
  theaterPalettes_->setVfs(vfs);
}

bool MountedContent::supportsTheater(TheaterType type) const {
  return theaters::findTheaterSettings(engine_, type) != nullptr;
}

std::shared_ptr<const Theater> MountedContent::loadTheater(TheaterType type) {
  // The content is dereferenced further down to attach the theater, so loadRules must have run.
  if (!matchContent_) throw std::logic_error("Rules and art should be loaded first");
  if (!vfs_) throw std::logic_error("No gameResSource is set");
  const auto& settings = theaters::getTheaterSettings(engine_, type);

  const bool mounted =
      std::any_of(theaterMounts_.begin(), theaterMounts_.end(), [&](const auto& m) { return m.first == type; });
  if (!mounted) {
    std::vector<std::string> names;
    for (const auto& mix : settings.mixes) {
      if (vfs_->hasArchive(mix)) continue;  // mounted by someone else: theirs to unmount
      // Only archives added here are recorded. Of three, with the first already mounted and the
      // third not added, names holds just the second, and unloadTheater removes only that one.
      if (vfs_->addMixFile(mix)) names.push_back(mix);
    }
    // Recorded even when names is empty, so the next call for this type skips mounting.
    theaterMounts_.emplace_back(type, std::move(names));
  }

  auto cached = std::find_if(theaters_.begin(), theaters_.end(), [&](const auto& t) { return t.first == type; });
  std::shared_ptr<const Theater> theater;
  if (cached != theaters_.end()) {
    theater = cached->second;
  } else {
    logInfo("[Engine] Loading theater " + std::string(theaters::theaterTypeName(type)));
    auto ini = getIni(settings.theaterIni);
    // The lookup is moved into the theater's creation, so it captures the shared collection and
    // not this instance.
    auto palettes = theaterPalettes_;
    theaters::PaletteLookup lookup = [palettes](std::string_view name) -> std::shared_ptr<const images::Palette> {
      try {
        return palettes->has(name) ? palettes->get(name) : nullptr;
      } catch (const InvalidGamePathError&) {  // a custom name no game file can have
        return nullptr;
      }
    };
    theater = Theater::create(settings, *ini, std::move(lookup), *tileData_);
    // Cached only after create succeeded; after a throw the archives stay mounted and a retry just
    // builds the theater.
    theaters_.emplace_back(type, theater);
  }
  activeTheater_ = theater;
  if (matchContent_->theater != theater) {
    // Handed-out content must not change, so the theater goes into a copy and a running match
    // keeps its own.
    auto content = std::make_shared<MatchContent>(*matchContent_);
    content->theater = theater;
    matchContent_ = std::move(content);
  }
  return theater;
}

void MountedContent::unloadTheater(TheaterType type) {
  auto it = std::find_if(theaterMounts_.begin(), theaterMounts_.end(), [&](const auto& m) { return m.first == type; });
  // Unloading a type that is not mounted does nothing. The cached theater stays, so a later
  // loadTheater mounts the archives again but reuses the object.
  if (it == theaterMounts_.end() || !vfs_) return;
  for (const auto& name : it->second) vfs_->removeArchive(name);
  theaterMounts_.erase(it);
}

}  // namespace kestrum::data
