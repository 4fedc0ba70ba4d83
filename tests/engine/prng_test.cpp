/*
 * Pins the random generator to the standard 32-bit Mersenne Twister and checks what is built on
 * it: scaled draws, seeding from an id and timestamp, saving and restoring, and the state hash.
 * Tests compare two generators started from equal seeds or states, so a difference in a single
 * draw is visible. The hash serves as a compact fingerprint: it must survive a restore, change
 * after a draw, and stay the same when a restore is refused. Simulation results depend on these
 * exact sequences.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "base/hash/crc32.h"
#include "base/hash/fnv.h"
#include "sim/random/prng.h"

using kestrum::sim::Prng;
using kestrum::sim::PrngState;

namespace {

// Catches only std::invalid_argument, so a refusal by another exception type escapes and fails the
// test instead of being taken for the expected one.
std::string rejection(Prng& prng, const PrngState& state) {
  try {
    prng.restoreState(state);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "accepted";
}

}  // namespace

TEST(Prng, MatchesTheReferenceMersenneTwister) {
  Prng standardSeed(5489);
  EXPECT_EQ(standardSeed.nextUint32(), 3499211612u);  // the published first output
  // The seeds include both ends of the 32-bit range, and 2000 draws cross the 624-word block
  // boundary several times.
  for (std::uint32_t seed : {0u, 1u, 5489u, 4294967295u}) {
    Prng prng(seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(prng.nextUint32(), reference()) << seed << " draw " << i;
  }
}

TEST(Prng, DrawsAndRecordsTheLastRandom) {
  Prng prng(1234);
  EXPECT_FALSE(prng.getLastRandom().has_value());
  // Starts from the same seed, so its raw word is the one behind the scaled draw of prng.
  Prng twin(1234);
  const double r = prng.generateRandom();
  // Scaling by 2^-32 maps the largest word, 4294967295, to just under 1, which keeps the result in
  // [0, 1).
  EXPECT_EQ(r, twin.nextUint32() * 0x1p-32);
  EXPECT_EQ(prng.getLastRandom(), r);
  EXPECT_GE(r, 0.0);
  EXPECT_LT(r, 1.0);
  for (int i = 0; i < 1000; ++i) {
    // Both bounds are inclusive, so -3 and 4 are themselves allowed results.
    const double v = prng.generateRandomInt(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 4);
  }
  // A one-value range still consumes one draw.
  const int before = prng.index();
  EXPECT_EQ(prng.generateRandomInt(3, 3), 3);
  EXPECT_EQ(prng.index(), before + 1);
}

TEST(Prng, FactorySeedingRules) {
  struct Case {
    std::string id;
    double timestamp;
    std::uint32_t seed;
  };
  const std::uint32_t crcOfName = kestrum::Crc32::calculateCrc("player-1");
  // Id and timestamp are joined as text: "12" and 34 give 1234, and "1.5" and 0 give 1.50, cut to
  // 1. An id that is not numeric is seeded by its CRC instead. The long id makes a number near
  // 1.2e32, where a double can only hold multiples of 2^54, so its low 32 bits are 0.
  for (const Case& c : std::vector<Case>{{"0", 1000, 1000},
                                         {"12", 34, 1234},
                                         {"player-1", 5, crcOfName},
                                         {"player-1", 99999, crcOfName},     // the timestamp plays no part
                                         {"7", 1700000000000, 4110927872u},  // 71700000000000 mod 2^32
                                         // A long id: the number read from the text keeps its low 32 bits.
                                         {"12345678901234567890", 1700000000000, 0},
                                         {"1.5", 0, 1}}) {
    EXPECT_EQ(Prng::seedFor(c.id, c.timestamp), c.seed) << c.id;
  }
  // Characters are taken as bytes (code & 0xFF): "é" is the one byte 0xE9.
  EXPECT_EQ(Prng::seedFor("\xC3\xA9", 0), kestrum::Crc32::calculateCrc("\xE9"));
  Prng a = Prng::factory("0", 1000);
  Prng b(1000);
  EXPECT_EQ(a.generateRandom(), b.generateRandom());
  // The numeric id 0 must seed like the text "0".
  EXPECT_EQ(Prng::factory(0, 1000).generateRandom(), Prng(1000).generateRandom());
}

TEST(Prng, CaptureAndRestoreRoundTrip) {
  Prng prng(99);
  for (int i = 0; i < 700; ++i) prng.generateRandom();  // past one regeneration of the words
  const PrngState saved = prng.captureState();
  EXPECT_EQ(saved.version, 1);
  EXPECT_EQ(saved.index, prng.index());
  EXPECT_EQ(saved.state.size(), 624u);
  EXPECT_EQ(saved.lastRandom, prng.getLastRandom());
  // Taken before the next 50 draws, since drawing moves the index that the hash covers.
  const std::uint32_t hash = prng.getHash();
  std::vector<double> expected;
  for (int i = 0; i < 50; ++i) expected.push_back(prng.generateRandom());

  // A different seed ensures that matching results come from the restored state and not from the
  // starting one.
  Prng other(1);
  other.restoreState(saved);
  EXPECT_EQ(other.getHash(), hash);
  EXPECT_EQ(other.getLastRandom(), saved.lastRandom);
  for (double v : expected) ASSERT_EQ(other.generateRandom(), v);
}

TEST(Prng, RestoreRejectsMalformedStatesAndStaysUnchanged) {
  Prng prng(7);
  prng.generateRandom();
  const PrngState good = prng.captureState();
  const std::uint32_t hash = prng.getHash();

  struct Case {
    std::function<void(PrngState&)> spoil;
    std::string message;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The limits follow from the layout: index 624 is legal, being where a fresh generator stands,
  // so 625 is the first one too high. Likewise 4294967296 is one more than a 32-bit word can hold.
  const std::vector<Case> cases = {
      {[](PrngState& s) { s.version = 2; }, "Unsupported PRNG state version: 2"},
      {[](PrngState& s) { s.index = 625; }, "Invalid PRNG state: index"},
      {[](PrngState& s) { s.index = -1; }, "Invalid PRNG state: index"},
      {[](PrngState& s) { s.index = 1.5; }, "Invalid PRNG state: index"},
      {[](PrngState& s) { s.state.pop_back(); }, "Invalid PRNG state: state must contain 624 words"},
      {[](PrngState& s) { s.state[5] = -1; }, "Invalid PRNG state: word 5"},
      {[](PrngState& s) { s.state[623] = 4294967296.0; }, "Invalid PRNG state: word 623"},
      {[](PrngState& s) { s.state[0] = 0.5; }, "Invalid PRNG state: word 0"},
      {[nan](PrngState& s) { s.state[1] = nan; }, "Invalid PRNG state: word 1"},
      {[nan](PrngState& s) { s.lastRandom = nan; }, "Invalid PRNG state: lastRandom"},
  };
  for (const Case& c : cases) {
    PrngState bad = good;
    bad.state[3] = 12345;  // a valid change, so an accepted restore would show in the hash
    c.spoil(bad);
    EXPECT_EQ(rejection(prng, bad), c.message);
    EXPECT_EQ(prng.getHash(), hash) << c.message;
  }
  try {
    // The cast selects the pointer overload, which has to report null instead of reading through
    // it.
    prng.restoreState(static_cast<const PrngState*>(nullptr));
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid PRNG state: expected an object");
  }
  PrngState noLast = good;
  // An absent last random is a valid state, unlike the NaN refused above.
  noLast.lastRandom.reset();
  prng.restoreState(&noLast);
  EXPECT_FALSE(prng.getLastRandom().has_value());
}

TEST(Prng, HashCoversMagicIndexAndWords) {
  Prng prng(42);
  // The order matters to the hash: magic, then index, then words. The index is 624 because nothing
  // has been drawn yet.
  std::vector<std::uint32_t> words = {Prng::kHashMagic, 624};
  const PrngState s = prng.captureState();
  for (double w : s.state) words.push_back(static_cast<std::uint32_t>(w));
  EXPECT_EQ(prng.getHash(), kestrum::fnv32a(words));
  const std::uint32_t before = prng.getHash();
  prng.generateRandom();
  EXPECT_NE(prng.getHash(), before);
}
