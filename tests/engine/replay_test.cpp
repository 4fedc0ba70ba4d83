/*
 * Exercises the replay format from both sides: a Replay is written to bytes or base64 text and
 * read back, and altered bytes must be refused with an exact message. The writer picks the file
 * version from the optional states a replay carries, so the round trip checks that choice along
 * with the data. Fixed byte sequences pin the layout, because files already saved must remain
 * readable. The last test covers the step before writing, where game actions become records of
 * tick, player, action type and payload.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "data/streams/binary_string.h"
#include "sim/replays/action_records.h"
#include "sim/replays/replay.h"
#include "sim/turns/actions.h"

using namespace kestrum::sim::replays;
namespace turns = kestrum::sim::turns;

namespace {

// Holds values that are easy to damage on the way: a fractional timestamp, text beyond ASCII, an
// empty payload and a checkpoint hash with its top bit set. Both states are left unset, so as it
// stands it is written as version 1.
Replay sampleReplay() {
  Replay r;
  r.header.engineVersion = "0.1.0";
  r.header.modHash = "abc";
  r.header.gameId = "12345";
  r.header.gameTimestamp = 1700000000;
  r.header.finishedTick = 900;
  r.header.timestamp = 1700000123456.5;
  // In this raw string the escape stays as six literal characters, while the name below holds the
  // real two UTF-8 bytes. Neither form may be converted into the other.
  r.header.gameOptions = R"({"mapTitle":"Caf\u00e9"})";
  r.header.name = "Alice vs Bob - Caf\xC3\xA9";
  r.actions = {{10, 0, 9, {0, 2, 4, 0, 5, 0}}, {11, 1, 3, {}}};
  r.events = {{12, ReplayEventType::Chat, 0, "gg"}, {13, ReplayEventType::Taunt, 1, "7"}};
  r.checkpoints = {{300, 0xDEADBEEF}, {600, 1}};
  return r;
}

// Only ReplayFormatError is caught; a different exception escapes and fails the test.
std::string formatError(const std::function<void()>& body) {
  try {
    body();
  } catch (const ReplayFormatError& e) {
    return e.what();
  }
  return "accepted";
}

}  // namespace

TEST(Replay, EachVersionRoundTripsWithTheFieldsItCarries) {
  struct Case {
    std::string label;
    std::optional<std::string> extension;
    std::optional<std::string> world;
    std::uint16_t version;
  };
  const std::string big(70000, 'x');
  // The version depends on which states exist and how long they are. An extension state alone
  // needs 2, a world state needs 3 even without an extension state, and either one above 65535
  // bytes needs 4 for its wider length fields.
  const std::vector<Case> cases = {
      {"plain", {}, {}, 1},
      {"extension state", R"({"e":1})", {}, 2},
      {"world state", R"({"e":1})", R"({"w":2})", 3},
      {"world state without extension state", {}, R"({"w":2})", 3},
      {"world state above 65535 bytes", R"({"e":1})", big, 4},
      {"extension state above 65535 bytes", big, {}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto replay = sampleReplay();
    replay.extensionState = c.extension;
    replay.worldState = c.world;
    EXPECT_EQ(replayVersionFor(replay), c.version);
    const auto text = serializeReplay(replay);
    EXPECT_TRUE(kestrum::data::isBase64(text));
    auto back = parseReplay(text);
    EXPECT_EQ(back.header.version, c.version);
    // The parsed header carries the version found in the file, which the sample never set, so it
    // is put back before the whole replays are compared.
    back.header.version = replay.header.version;
    EXPECT_EQ(back, replay);
    EXPECT_EQ(parseHeader(text).name, replay.header.name);
  }
}

TEST(Replay, PlainVersionHasTheDocumentedLayout) {
  Replay r;
  r.header.engineVersion = "v";
  r.header.name = "n";
  r.header.timestamp = 1;
  r.checkpoints = {{300, 2}};
  const auto bytes = writeReplayBytes(r);
  // Numbers are little-endian: 0x2C, 1, 0, 0 is 44 + 256 = 300, the checkpoint tick. Strings have
  // a two-byte length in front, so "v" is 1, 0, 'v' and an empty string is 0, 0. The three record
  // lists each start with a four-byte count.
  const std::vector<std::uint8_t> expected = {
      0x52, 0x41, 0x32, 0x52, 1,    0,              // "RA2R", version 1
      1,    0,    'v',  0,    0,    0, 0,           // engine version, mod hash, game id
      0,    0,    0,    0,    0,    0, 0,    0,     // game timestamp, finished tick
      0,    0,    0,    0,    0,    0, 0xF0, 0x3F,  // 1.0
      0,    0,    1,    0,    'n',                  // options, name
      0,    0,    0,    0,    0,    0, 0,    0,     // no actions, no events
      1,    0,    0,    0,    0x2C, 1, 0,    0,    2, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
}

TEST(Replay, VersionFourCarriesStatesWithThirtyTwoBitLengths) {
  auto replay = sampleReplay();
  replay.worldState = std::string(70000, 'w');
  const auto bytes = writeReplayBytes(replay);
  // ... u32 0 (empty extension state), u32 70000, then the state itself.
  const std::size_t tail = bytes.size() - 70000 - 8;
  // 70000 is 0x11170, stored low byte first as 0x70, 0x11, 1, 0. It does not fit in the 16 bits
  // used by the older versions.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + tail, bytes.begin() + tail + 8),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 0x70, 0x11, 1, 0}));
}

TEST(Replay, MalformedFilesAreRefusedWithTheirMessage) {
  const auto good = writeReplayBytes(sampleReplay());
  auto badMagic = good;
  // The magic fills bytes 0 to 3 and the version bytes 4 and 5, so changing one byte spoils
  // exactly one of them.
  badMagic[0] = 0;
  auto version5 = good;
  version5[4] = 5;
  auto version0 = good;
  version0[4] = 0;
  // Adding a world state makes it the last thing in the file, so dropping one final byte cuts into
  // it.
  const auto withState = [] {
    auto r = sampleReplay();
    r.worldState = "{}";
    return writeReplayBytes(r);
  }();
  struct Case {
    std::string label;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  // The 9-byte cut keeps magic (4), version (2), string length (2) and a single character of
  // "0.1.0", so reading stops inside the engine version. Dropping 3 bytes from the end leaves 5 of
  // the last 8-byte checkpoint.
  std::vector<Case> cases = {
      {"bad magic", badMagic, "Invalid replay file: bad magic"},
      {"newer version", version5, "Unsupported replay version: 5"},
      {"version 0", version0, "Unsupported replay version: 0"},
      {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 9),
       "Invalid replay file: truncated engine version"},
      {"cut in the checkpoints", std::vector<std::uint8_t>(good.begin(), good.end() - 3),
       "Invalid replay file: truncated hash checkpoint"},
      {"cut in the world state", std::vector<std::uint8_t>(withState.begin(), withState.end() - 1),
       "Invalid replay file: truncated world state"},
      {"huge count, no records", {}, "Invalid replay file: truncated action record"},
  };
  // A record count of 2^32 - 1 with nothing behind it fails fast, without
  // reserving room for the records it claims.
  auto huge = writeReplayBytes(Replay{});
  // An empty replay ends in three four-byte counts for actions, events and checkpoints, so the
  // action count starts 12 bytes before the end.
  const std::size_t countAt = huge.size() - 12;
  huge[countAt] = huge[countAt + 1] = huge[countAt + 2] = huge[countAt + 3] = 0xFF;
  // Fills in the last row of the table, whose bytes were left empty above; that row has to stay
  // last.
  cases.back().bytes = huge;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(formatError([&] { readReplayBytes(c.bytes); }), c.message);
  }
  EXPECT_EQ(formatError([] { parseReplay(""); }), "Invalid replay file: empty");
  // "AAAA" decodes to three zero bytes, one fewer than the magic needs.
  EXPECT_EQ(formatError([] { parseHeader("AAAA"); }), "Invalid replay file: truncated magic");
  // The header alone is enough for parseHeader.
  const auto text = kestrum::data::bytesToBase64(std::vector<std::uint8_t>(good.begin(), good.end() - 3));
  // These same bytes were refused by readReplayBytes above, so parseHeader must stop before the
  // records.
  EXPECT_EQ(parseHeader(text).gameId, "12345");
}

TEST(Replay, WriterRefusesToCutShortStrings) {
  auto replay = sampleReplay();
  // 65536 is the first length that a 16-bit field cannot express.
  replay.header.gameOptions = std::string(65536, 'o');
  EXPECT_EQ(formatError([&] { writeReplayBytes(replay); }), "Replay field \"game options\" exceeds 65535 bytes");
}

TEST(Replay, NamesAreSanitizedAndTheDefaultNameJoinsPlayersAndMap) {
  // Characters such as slash, colon and quote become underscores one for one; the space is kept.
  EXPECT_EQ(sanitizeReplayName(R"(a<b>c:d"e/f\g|h?i*j k)"), "a_b_c_d_e_f_g_h_i_j k");
  const std::vector<std::string> players = {"Alice", "B/ob"};
  EXPECT_EQ(defaultReplayName(players, "Dry Heat"), "Alice vs B_ob - Dry Heat");
  EXPECT_EQ(defaultReplayName(std::vector<std::string>{"Solo"}, std::nullopt), "Solo - Unknown");
}

TEST(ReplayActionRecords, EveryActionButTheFillerIsRecorded) {
  turns::NoAction idle;
  idle.player = 0;
  turns::ResignGameAction resign;
  resign.player = 1;
  turns::DropPlayerAction drop;
  drop.player = 2;
  turns::SellObjectAction sell;
  sell.player = 0;
  sell.objectId = 3;
  turns::UpdateQueueAction unwritable;  // Add without a quantity
  unwritable.player = 0;

  std::vector<std::string> warnings;
  // The sink holds a reference to warnings, so the previous one has to be put back before that
  // vector goes out of scope.
  const auto previous = kestrum::setLogSink([&](kestrum::LogLevel level, std::string_view message) {
    if (level == kestrum::LogLevel::Warning) warnings.emplace_back(message);
  });
  Replay replay;
  const std::vector<const turns::Action*> actions = {&idle, &resign, &drop, &sell, &unwritable};
  // Of the five actions, idle is skipped silently and unwritable with a warning, which leaves 3.
  // One action that cannot be written does not stop the others.
  EXPECT_EQ(appendActionRecords(replay, 42, actions), 3u);
  kestrum::setLogSink(previous);
  // The sell payload is the object id 3 as four little-endian bytes.
  EXPECT_EQ(replay.actions,
            (std::vector<ReplayActionRecord>{{42, 1, 3, {}}, {42, 2, 1, {}}, {42, 0, 6, {3, 0, 0, 0}}}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Missing quantity"), std::string::npos);

  // Its player is never set, and that is an error for the whole call, unlike the missing quantity,
  // which only costs one record.
  turns::SellObjectAction orphan;
  const std::vector<const turns::Action*> unregistered = {&orphan};
  EXPECT_EQ(formatError([&] { appendActionRecords(replay, 43, unregistered); }),
            "Replay player is not registered in the canonical PlayerList");
  // 256 is one more than an unsigned byte can hold.
  EXPECT_EQ(formatError([] { recordedPlayerNumber(256); }),
            "Replay player is not registered in the canonical PlayerList");
}
