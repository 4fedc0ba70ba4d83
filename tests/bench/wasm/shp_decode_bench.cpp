// SHP decoding speed: every frame of a generated 2,000-frame sprite in
// transparent-run compression (64 x 64 frames), read from bytes. The same
// source is built natively and with em++ by run_shp_decode_bench.sh, which
// runs both side by side and prints the ratio.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/log.h"
#include "data/images/shp_file.h"
#include "gamegen/writers/image_writers.h"

int main() {
  using namespace kestrum;
  const auto bytes = gamegen::writeShp(gamegen::makePatternSprite(64, 64, 2000, 64, 64, 3, 7));
  const auto decodeAll = [&] {
    const data::images::ShpFile sprite(bytes, "bench.shp");
    return sprite.images().size();
  };
  if (decodeAll() != 2000) {
    std::puts("the sprite did not decode to 2000 frames");
    return 1;
  }
  for (int i = 0; i < 3; ++i) decodeAll();  // warm-up: let the engine tier up
  // Best of several trials: the machine may be busy with other work.
  double best = 1e30;
  for (int trial = 0; trial < 15; ++trial) {
    const auto start = std::chrono::steady_clock::now();
    decodeAll();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (seconds.count() < best) best = seconds.count();
  }
  std::printf("%.3f ms per sprite, %.0f frames/s (%zu bytes)\n", best * 1e3, 2000 / best, bytes.size());
  return 0;
}
