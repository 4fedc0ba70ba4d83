#pragma once
// Player action batches: one player's actions for one tick as they travel
// between peers, and the all-players form that server relays use.
//
// Model
// - Batch: u8 action count; per action u8 type, u16 payload length, payload.
//   A whole batch is at most 65536 bytes; writing a larger one (or more than
//   255 actions, or a payload above 65535 bytes) throws ActionEncodeError
//   "Maximum payload data size exceeded" / "Maximum action count exceeded".
// - All-players form: u8 player count; per player u8 player number, u16 batch
//   length, batch. Its length field cannot carry a batch of exactly 65536
//   bytes, so the writer refuses that one with the size message as well.
// - Reading is for peer input: a count, length or type that does not fit gives
//   nothing (std::nullopt), never an exception. Payloads are kept as bytes;
//   the factory decodes them (ActionFactory::decode).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/turns/actions.h"
#include "sim/turns/payload_io.h"

namespace kestrum::sim::turns {

inline constexpr std::size_t kMaxBatchBytes = 65536;

struct RawAction {
  std::uint8_t type = 0;
  Bytes payload;
  bool operator==(const RawAction&) const = default;
};

struct PlayerBatch {
  std::uint8_t playerNumber = 0;
  Bytes batch;
  bool operator==(const PlayerBatch&) const = default;
};

// The raw form of an action (its type and serialized payload).
RawAction toRawAction(const Action& action);

Bytes writePlayerActionBatch(std::span<const RawAction> actions);
Bytes writePlayerActionBatch(std::span<const Action* const> actions);
std::optional<std::vector<RawAction>> readPlayerActionBatch(std::span<const std::uint8_t> bytes);

Bytes writeAllPlayersBatch(std::span<const PlayerBatch> batches);
std::optional<std::vector<PlayerBatch>> readAllPlayersBatch(std::span<const std::uint8_t> bytes);

}  // namespace kestrum::sim::turns
