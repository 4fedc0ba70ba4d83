#pragma once
// Replay: a recorded match (and, with a world snapshot, a save) as one file.
//
// Model
// - The file is the standard Base64 text of this little-endian binary:
//     u32 magic 0x52324152 ("RA2R"), u16 version,
//     string engine version, string mod hash, string game id,
//     u32 game timestamp (seconds), u32 finished tick, f64 timestamp (ms),
//     string game options (JSON), string name,
//     u32 action record count; per record u32 tick, u8 player number,
//       u8 action type, u16 payload length, payload,
//     u32 event record count; per record u32 tick, u8 type (Chat 1, Taunt 2),
//       u8 player number, string payload,
//     u32 hash checkpoint count; per checkpoint u32 tick, u32 world hash,
//     [version >= 2] extension state (JSON), [version >= 3] world state (JSON).
//   A string is a u16 byte length and UTF-8.
// - Versions: 1 plain, 2 with extension state, 3 with world state, 4 like 3
//   but with u32 lengths for the two state strings, because a match's world
//   state easily passes 65,535 bytes. The writer picks the lowest version that
//   holds the replay, so a replay that fits is written exactly as before; a
//   state is never truncated, and any other string over 65,535 bytes is
//   refused (ReplayFormatError) rather than cut. An absent state is written as
//   an empty string where a later field needs its place, and an empty state
//   string reads as absent.
// - Readers accept versions 1 to 4. Every malformed file is a
//   ReplayFormatError: "Invalid replay file: bad magic", "Unsupported replay
//   version: ${v}", or "Invalid replay file: ..." naming what does not fit.
//   Counts are never trusted for allocation: records are read one by one.
// - parseHeader reads only up to and including the name.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::sim::replays {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kReplayMagic = 0x52324152u;
inline constexpr std::uint16_t kLatestReplayVersion = 4;
inline constexpr std::string_view kReplayExtension = ".ra2replay";

class ReplayFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ReplayEventType : std::uint8_t { Chat = 1, Taunt = 2 };

struct ReplayActionRecord {
  std::uint32_t tick = 0;
  std::uint8_t playerNumber = 0;
  std::uint8_t actionType = 0;
  Bytes payload;
  bool operator==(const ReplayActionRecord&) const = default;
};

struct ReplayEventRecord {
  std::uint32_t tick = 0;
  ReplayEventType type = ReplayEventType::Chat;
  std::uint8_t playerNumber = 0;
  std::string payload;  // chat text, or the taunt number as text
  bool operator==(const ReplayEventRecord&) const = default;
};

struct HashCheckpoint {
  std::uint32_t tick = 0;
  std::uint32_t hash = 0;
  bool operator==(const HashCheckpoint&) const = default;
};

struct ReplayHeader {
  std::uint16_t version = 1;  // as read; the writer chooses its own
  std::string engineVersion;
  std::string modHash;
  std::string gameId;
  std::uint32_t gameTimestamp = 0;  // seconds
  std::uint32_t finishedTick = 0;
  double timestamp = 0;  // milliseconds
  std::string gameOptions;
  std::string name;
  bool operator==(const ReplayHeader&) const = default;
};

struct Replay {
  ReplayHeader header;
  std::vector<ReplayActionRecord> actions;
  std::vector<ReplayEventRecord> events;
  std::vector<HashCheckpoint> checkpoints;
  std::optional<std::string> extensionState;
  std::optional<std::string> worldState;
  bool operator==(const Replay&) const = default;
};

// The version the writer uses for `replay`.
std::uint16_t replayVersionFor(const Replay& replay);

Bytes writeReplayBytes(const Replay& replay);
std::string serializeReplay(const Replay& replay);  // Base64 text

Replay readReplayBytes(std::span<const std::uint8_t> bytes);
Replay parseReplay(std::string_view text);
ReplayHeader readReplayHeaderBytes(std::span<const std::uint8_t> bytes);
ReplayHeader parseHeader(std::string_view text);

// Each of < > : " / \ | ? * becomes "_".
std::string sanitizeReplayName(std::string_view name);

// "${human names joined by " vs "} - ${map title, or "Unknown"}", sanitized.
std::string defaultReplayName(std::span<const std::string> humanPlayerNames, std::optional<std::string_view> mapTitle);

}  // namespace kestrum::sim::replays
