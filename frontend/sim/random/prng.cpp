/*
 * Turns a seed into a reproducible stream of 32-bit words and derives doubles and integers from
 * it. The constructor fills the state and marks it used up, so the first draw runs twist;
 * nextUint32 then hands out one tempered word per call and twists again after 624. Each draw moves
 * the position, so one extra draw on a peer shifts everything it draws later.
 */
#include "sim/random/prng.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "base/hash/crc32.h"
#include "base/hash/fnv.h"
#include "base/js_number.h"
#include "base/text/utf.h"

namespace kestrum::sim {
namespace {

constexpr int kN = Prng::kStateWords;
constexpr int kM = 397;
constexpr std::uint32_t kMatrixA = 0x9908B0DFu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7FFFFFFFu;

[[noreturn]] void reject(const std::string& message) { throw std::invalid_argument(message); }

}  // namespace

Prng::Prng(std::uint32_t seed) {
  mt_[0] = seed;
  for (int i = 1; i < kN; ++i) {
    mt_[i] = 1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
  }
  index_ = kN;
}

std::uint32_t Prng::seedFor(std::string_view id, double timestamp) {
  if (std::isnan(kestrum::stringToNumber(id))) {
    // Characters taken as bytes: each UTF-16 unit's low byte.
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : kestrum::utf8ToUtf16(id)) bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    return kestrum::Crc32::calculateCrc(bytes);
  }
  // The texts are joined, not added: id "12" with timestamp 5 gives "125" and so seed 125.
  const std::string text = std::string(id) + kestrum::numberToString(timestamp);
  return kestrum::toUint32(kestrum::stringToNumber(text));
}

Prng Prng::factory(std::string_view id, double timestamp) { return Prng(seedFor(id, timestamp)); }

Prng Prng::factory(double id, double timestamp) { return factory(kestrum::numberToString(id), timestamp); }

void Prng::twist() {
  for (int i = 0; i < kN; ++i) {
    const std::uint32_t y = (mt_[i] & kUpperMask) | (mt_[(i + 1) % kN] & kLowerMask);
    // Words are replaced in place in rising order: at i = 227 the index (227 + 397) % 624 is 0, a
    // word already renewed in this pass. Another order gives another sequence.
    mt_[i] = mt_[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1) ? kMatrixA : 0u);
  }
  index_ = 0;
}

std::uint32_t Prng::nextUint32() {
  if (index_ >= kN) twist();
  std::uint32_t y = mt_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

double Prng::generateRandom() {
  const double r = static_cast<double>(nextUint32()) * 0x1p-32;
  lastRandom_ = r;
  return r;
}

// With min 1 and max 6, a draw of 0.5 gives floor(0.5 * 6) + 1 = 4.
double Prng::generateRandomInt(double min, double max) { return std::floor(generateRandom() * (max - min + 1)) + min; }

PrngState Prng::captureState() const {
  PrngState s;
  s.version = 1;
  s.index = index_;
  s.state.assign(mt_.begin(), mt_.end());
  s.lastRandom = lastRandom_;
  return s;
}

void Prng::restoreState(const PrngState* state) {
  if (!state) reject("Invalid PRNG state: expected an object");
  restoreState(*state);
}

void Prng::restoreState(const PrngState& s) {
  if (s.version != 1) reject("Unsupported PRNG state version: " + kestrum::numberToString(s.version));
  // 624 is accepted as well as 0 to 623: a generator has that index right after seeding.
  if (!kestrum::isInteger(s.index) || s.index < 0 || s.index > kN) reject("Invalid PRNG state: index");
  if (s.state.size() != static_cast<std::size_t>(kN)) reject("Invalid PRNG state: state must contain 624 words");
  for (int i = 0; i < kN; ++i) {
    const double w = s.state[i];
    if (!kestrum::isSafeInteger(w) || w < 0 || w > 4294967295.0)
      reject("Invalid PRNG state: word " + std::to_string(i));
  }
  if (s.lastRandom && !std::isfinite(*s.lastRandom)) reject("Invalid PRNG state: lastRandom");
  // The range checks above keep these casts defined; a negative or oversized double has no valid
  // conversion to an unsigned word.
  for (int i = 0; i < kN; ++i) mt_[i] = static_cast<std::uint32_t>(s.state[i]);
  index_ = static_cast<int>(s.index);
  lastRandom_ = s.lastRandom;
}

// lastRandom is left out, so generators that differ only in it hash alike.
std::uint32_t Prng::getHash() const {
  std::array<std::uint32_t, kN + 2> words{};
  words[0] = kHashMagic;
  words[1] = static_cast<std::uint32_t>(index_);
  for (int i = 0; i < kN; ++i) words[i + 2] = mt_[i];
  return fnv32a(std::span<const std::uint32_t>(words));
}

}  // namespace kestrum::sim
