/*
 * Converts a Replay to the binary file layout and its Base64 text, and back again. Writing first
 * derives the version from the two state strings, then puts the fields out in a fixed order.
 * Reading walks the same order through one ReplayReader, which tests the stream after each read,
 * so a change to the order on one side needs the same change on the other. The text functions only
 * add the Base64 step to the byte functions, and the header-only and full readers share
 * readHeader.
 */
#include "sim/replays/replay.h"

#include <limits>

#include "base/text/utf.h"
#include "data/streams/binary_string.h"
#include "sim/turns/payload_io.h"

namespace kestrum::sim::replays {

namespace {

using turns::PayloadReader;
using turns::PayloadWriter;

// The largest length a u16 prefix can carry. It limits short strings and action payloads, and
// decides when a state needs version 4.
constexpr std::size_t kShortStringMax = 0xFFFF;

// An absent state is not long. 65535 bytes still count as short; 65536 is the first long size.
bool isLong(const std::optional<std::string>& state) { return state && state->size() > kShortStringMax; }

// The size is tested before the cast: 65536 cast to u16 would be written as 0, and a reader would
// then take the text itself for the next fields.
void writeString(PayloadWriter& w, std::string_view text, std::string_view field) {
  if (text.size() > kShortStringMax)
    throw ReplayFormatError("Replay field \"" + std::string(field) + "\" exceeds 65535 bytes");
  w.u16(static_cast<std::uint16_t>(text.size()));
  w.raw({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void writeLongString(PayloadWriter& w, std::string_view text, std::string_view field) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max())
    throw ReplayFormatError("Replay field \"" + std::string(field) + "\" exceeds 4294967295 bytes");
  w.u32(static_cast<std::uint32_t>(text.size()));
  w.raw({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Reads the file's fields in order and turns any shortfall into one message.
class ReplayReader {
 public:
  explicit ReplayReader(std::span<const std::uint8_t> bytes) : r_(bytes) {}

  // The read is an argument of check, so it has already happened when check looks at failed(). The
  // same holds for the other one-line readers.
  std::uint8_t u8(std::string_view field) { return check(r_.u8(), field); }
  std::uint16_t u16(std::string_view field) { return check(r_.u16(), field); }
  std::uint32_t u32(std::string_view field) { return check(r_.u32(), field); }
  double f64(std::string_view field) { return check(r_.f64(), field); }
  std::string string(std::string_view field) { return text(r_.u16(), field); }
  std::string longString(std::string_view field) { return text(r_.u32(), field); }
  // Returns a copy, so the record does not depend on the input buffer staying alive.
  Bytes bytes(std::size_t length, std::string_view field) {
    const auto span = check(r_.raw(length), field);
    return Bytes(span.begin(), span.end());
  }
  bool atEnd() const { return r_.atEnd(); }

 private:
  // Lets a value through only if the reader has not failed, so what a failed read returned never
  // reaches a caller.
  template <typename T>
  T check(T value, std::string_view field) {
    if (r_.failed()) throw ReplayFormatError("Invalid replay file: truncated " + std::string(field));
    return value;
  }
  std::string text(std::size_t length, std::string_view field) {
    // The length was read by string or longString without a test. This call tests it, before raw
    // uses the number.
    check(0, field);
    return decodeUtf8(check(r_.raw(length), field));
  }

  PayloadReader r_;
};

ReplayHeader readHeader(ReplayReader& r) {
  if (r.u32("magic") != kReplayMagic) throw ReplayFormatError("Invalid replay file: bad magic");
  ReplayHeader h;
  h.version = r.u16("version");
  // Checked before any further field is read, because the rest of the layout is known only for
  // these versions.
  if (h.version < 1 || h.version > kLatestReplayVersion)
    throw ReplayFormatError("Unsupported replay version: " + std::to_string(h.version));
  h.engineVersion = r.string("engine version");
  h.modHash = r.string("mod hash");
  h.gameId = r.string("game id");
  h.gameTimestamp = r.u32("game timestamp");
  h.finishedTick = r.u32("finished tick");
  h.timestamp = r.f64("timestamp");
  h.gameOptions = r.string("game options");
  h.name = r.string("name");
  return h;
}

// Undoes the writer's placeholder: a version 3 file without extension state holds an empty string
// in that place, which must come back as absent.
std::optional<std::string> presentState(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// Empty or all-whitespace text gets its own message here; otherwise it would be decoded and the
// fault blamed on a later step.
Bytes base64Bytes(std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
    throw ReplayFormatError("Invalid replay file: empty");
  return data::base64ToBytes(text);
}

}  // namespace

// Tested from the highest version down, as the first match wins. A 70000-byte extension state with
// no world state gives 4, a short world state alone gives 3. Presence counts, not content, so an
// empty but present world state also gives 3.
std::uint16_t replayVersionFor(const Replay& replay) {
  if (isLong(replay.extensionState) || isLong(replay.worldState)) return 4;
  if (replay.worldState) return 3;
  if (replay.extensionState) return 2;
  return 1;
}

Bytes writeReplayBytes(const Replay& replay) {
  // The version comes from the content; header.version is not consulted, so a replay read as
  // version 4 and stripped of its states is written as version 1.
  const auto version = replayVersionFor(replay);
  const auto& h = replay.header;
  PayloadWriter w;
  w.u32(kReplayMagic);
  w.u16(version);
  writeString(w, h.engineVersion, "engine version");
  writeString(w, h.modHash, "mod hash");
  writeString(w, h.gameId, "game id");
  w.u32(h.gameTimestamp);
  w.u32(h.finishedTick);
  w.f64(h.timestamp);
  writeString(w, h.gameOptions, "game options");
  writeString(w, h.name, "name");
  w.u32(static_cast<std::uint32_t>(replay.actions.size()));
  for (const auto& record : replay.actions) {
    // Tested before the record's first field is written, for the same reason as in writeString:
    // the length goes out as a u16.
    if (record.payload.size() > kShortStringMax) throw ReplayFormatError("Replay action payload exceeds 65535 bytes");
    w.u32(record.tick);
    w.u8(record.playerNumber);
    w.u8(record.actionType);
    w.u16(static_cast<std::uint16_t>(record.payload.size()));
    w.raw(record.payload);
  }
  w.u32(static_cast<std::uint32_t>(replay.events.size()));
  for (const auto& event : replay.events) {
    w.u32(event.tick);
    w.u8(static_cast<std::uint8_t>(event.type));
    w.u8(event.playerNumber);
    writeString(w, event.payload, "event payload");
  }
  w.u32(static_cast<std::uint32_t>(replay.checkpoints.size()));
  for (const auto& checkpoint : replay.checkpoints) {
    w.u32(checkpoint.tick);
    w.u32(checkpoint.hash);
  }
  // A named empty string lets both branches below yield a const std::string lvalue, so the
  // references bind to the states without copying them. It must live until the last write.
  const std::string none;
  const auto& extension = replay.extensionState ? *replay.extensionState : none;
  const auto& world = replay.worldState ? *replay.worldState : none;
  if (version == 4) {
    writeLongString(w, extension, "extension state");
    writeLongString(w, world, "world state");
  } else {
    // Version 3 passes both tests, so it writes the extension string even when absent, as a length
    // of 0; the world state would otherwise be read in its place.
    if (version >= 2) writeString(w, extension, "extension state");
    if (version >= 3) writeString(w, world, "world state");
  }
  return w.take();
}

std::string serializeReplay(const Replay& replay) { return data::bytesToBase64(writeReplayBytes(replay)); }

Replay readReplayBytes(std::span<const std::uint8_t> bytes) {
  ReplayReader r(bytes);
  Replay replay;
  replay.header = readHeader(r);
  const auto actionCount = r.u32("action record count");
  for (std::uint32_t i = 0; i < actionCount; ++i) {
    ReplayActionRecord record;
    record.tick = r.u32("action record");
    record.playerNumber = r.u8("action record");
    record.actionType = r.u8("action record");
    // The inner u16 is the payload length; it is read and checked before bytes starts on the
    // payload.
    record.payload = r.bytes(r.u16("action record"), "action record");
    replay.actions.push_back(std::move(record));
  }
  const auto eventCount = r.u32("event record count");
  for (std::uint32_t i = 0; i < eventCount; ++i) {
    ReplayEventRecord event;
    event.tick = r.u32("event record");
    const auto type = r.u8("event record");
    // Tested before the cast, so that event.type holds only Chat or Taunt.
    if (type != 1 && type != 2)
      throw ReplayFormatError("Invalid replay file: unknown event type " + std::to_string(type));
    event.type = static_cast<ReplayEventType>(type);
    event.playerNumber = r.u8("event record");
    event.payload = r.string("event record");
    replay.events.push_back(std::move(event));
  }
  const auto checkpointCount = r.u32("hash checkpoint count");
  for (std::uint32_t i = 0; i < checkpointCount; ++i) {
    HashCheckpoint checkpoint;
    checkpoint.tick = r.u32("hash checkpoint");
    checkpoint.hash = r.u32("hash checkpoint");
    replay.checkpoints.push_back(checkpoint);
  }
  const auto version = replay.header.version;
  // The width of the length prefix follows the version in the file: u32 for 4, u16 below it.
  const auto state = [&](std::string_view field) { return version == 4 ? r.longString(field) : r.string(field); };
  // A file that ends right after the checkpoints, or after the extension state, is accepted and
  // leaves the remaining states absent. Once a state has begun, a shortfall throws.
  if (version >= 2 && !r.atEnd()) replay.extensionState = presentState(state("extension state"));
  if (version >= 3 && !r.atEnd()) replay.worldState = presentState(state("world state"));
  return replay;
}

Replay parseReplay(std::string_view text) { return readReplayBytes(base64Bytes(text)); }

// Stops after the name, so a file with damaged or cut records still yields its header.
ReplayHeader readReplayHeaderBytes(std::span<const std::uint8_t> bytes) {
  ReplayReader r(bytes);
  return readHeader(r);
}

ReplayHeader parseHeader(std::string_view text) { return readReplayHeaderBytes(base64Bytes(text)); }

// Replaces byte for byte, so the length stays the same. The characters sought are ASCII and cannot
// occur inside a multi-byte UTF-8 sequence.
std::string sanitizeReplayName(std::string_view name) {
  std::string out(name);
  for (auto& c : out) {
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '/':
      case '\\':
      case '|':
      case '?':
      case '*':
        c = '_';
        break;
      default:
        break;
    }
  }
  return out;
}

// Sanitizes the joined text, so player names and map title are both covered: "A:1" and "B" without
// a title give "A_1 vs B - Unknown". No names at all give " - Unknown".
std::string defaultReplayName(std::span<const std::string> humanPlayerNames, std::optional<std::string_view> mapTitle) {
  std::string names;
  for (const auto& name : humanPlayerNames) {
    if (!names.empty()) names += " vs ";
    names += name;
  }
  const std::string_view title = mapTitle && !mapTitle->empty() ? *mapTitle : std::string_view("Unknown");
  return sanitizeReplayName(names + " - " + std::string(title));
}

}  // namespace kestrum::sim::replays
