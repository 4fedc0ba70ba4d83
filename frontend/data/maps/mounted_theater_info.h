#pragma once
// MountedTheaterInfo: the map check's theater side over a mounted content.
// Asking for a theater's tile count loads that theater
// (MountedContent::loadTheater: its archives are mounted and it becomes the
// active theater, as the match set-up would do next). A theater that does
// not load (the engine lacks it, its files are missing or broken) has no
// tile count, which the check reports as an unsupported theater; the reason
// is logged as a warning.
#include "data/maps/map_support.h"

namespace kestrum::data {

class MountedContent;

class MountedTheaterInfo : public MapTheaterInfo {
 public:
  explicit MountedTheaterInfo(MountedContent& content) : content_(content) {}
  std::optional<int> tileCount(TheaterType theater) const override;

 private:
  MountedContent& content_;
};

}  // namespace kestrum::data
