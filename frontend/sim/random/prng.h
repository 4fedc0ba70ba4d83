#pragma once
// Prng: the game's seeded random generator (MT19937, 32-bit).
//
// Model
// - The state is the 624 words of the Mersenne Twister, the position `index`
//   (0..624) of the next word to use (624: the words are used up and are
//   regenerated on the next draw), and `lastRandom`, the double of the last
//   draw (absent before the first).
// - Seeding (factory): an id that JavaScript's Number() cannot read as a number
//   seeds with the CRC-32 of the id's characters taken as bytes (code & 0xFF);
//   the timestamp plays no part. A numeric id seeds with the number read from
//   the id's text followed by the timestamp's text ("0" and 1000 give 1000).
//   The generator keeps the low 32 bits (ToUint32) of the seed.
// - generateRandom() = next output * 2^-32, in [0, 1). generateRandomInt(min,
//   max) = floor(generateRandom() * (max - min + 1)) + min, both ends included;
//   each draw consumes exactly one output and records lastRandom.
// - Only the Game owns generators; every random decision of the world draws from
//   the game's generator, and presentation never does.
// - restoreState checks the whole state first and replaces the generator's
//   state at once; a rejected state leaves the generator unchanged.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrum::sim {

// A captured generator state. Fields are doubles because the state comes back
// from saves as plain numbers; restoreState validates them.
struct PrngState {
  double version = 1;
  double index = 0;
  std::vector<double> state;  // the 624 words
  std::optional<double> lastRandom;
};

class Prng {
 public:
  static constexpr int kStateWords = 624;
  static constexpr std::uint32_t kHashMagic = 0x50524E47u;  // "PRNG"

  explicit Prng(std::uint32_t seed);

  static Prng factory(std::string_view id, double timestamp);
  static Prng factory(double id, double timestamp);
  // The 32-bit seed factory() uses.
  static std::uint32_t seedFor(std::string_view id, double timestamp);

  double generateRandom();
  double generateRandomInt(double min, double max);
  std::optional<double> getLastRandom() const { return lastRandom_; }

  // The raw next 32-bit output (consumes it; does not touch lastRandom).
  std::uint32_t nextUint32();
  int index() const { return index_; }

  PrngState captureState() const;
  // Throws std::invalid_argument with the rejection message.
  void restoreState(const PrngState& state);
  // A state that is not an object (absent) is rejected as such.
  void restoreState(const PrngState* state);

  // FNV-1a (fnv32a) over the words: magic, index, then the 624 state words.
  std::uint32_t getHash() const;

 private:
  void twist();

  std::array<std::uint32_t, kStateWords> mt_{};
  int index_ = kStateWords;
  std::optional<double> lastRandom_;
};

}  // namespace kestrum::sim
