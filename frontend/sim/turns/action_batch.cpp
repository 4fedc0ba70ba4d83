/*
 * Turns lists of actions into length-prefixed bytes and back. The writers check every count and
 * size before narrowing it to its wire width, and throw when one does not fit. The readers go
 * through a PayloadReader and give either the whole list or nothing. The all-players form wraps
 * finished batches as plain bytes and does not look inside them, so each one still has to go
 * through readPlayerActionBatch.
 */
#include "sim/turns/action_batch.h"

namespace kestrum::sim::turns {

namespace {

constexpr const char* kSizeExceeded = "Maximum payload data size exceeded";

}  // namespace

RawAction toRawAction(const Action& action) {
  return RawAction{static_cast<std::uint8_t>(action.actionType()), action.serialize()};
}

Bytes writePlayerActionBatch(std::span<const RawAction> actions) {
  if (actions.size() > 255) throw ActionEncodeError("Maximum action count exceeded");
  // Starts at 1 for the count byte; each action adds 3 for its type and length. Payloads of 10 and
  // 0 bytes give 1 + 13 + 3 = 17.
  std::size_t total = 1;
  for (const auto& action : actions) {
    if (action.payload.size() > 0xFFFF) throw ActionEncodeError(kSizeExceeded);
    total += 3 + action.payload.size();
  }
  if (total > kMaxBatchBytes) throw ActionEncodeError(kSizeExceeded);
  PayloadWriter w;
  w.u8(static_cast<std::uint8_t>(actions.size()));
  for (const auto& action : actions) {
    w.u8(action.type);
    w.u16(static_cast<std::uint16_t>(action.payload.size()));
    w.raw(action.payload);
  }
  return w.take();
}

// Every pointer is dereferenced, so none may be null.
Bytes writePlayerActionBatch(std::span<const Action* const> actions) {
  std::vector<RawAction> raw;
  raw.reserve(actions.size());
  for (const auto* action : actions) raw.push_back(toRawAction(*action));
  return writePlayerActionBatch(std::span<const RawAction>(raw));
}

std::optional<std::vector<RawAction>> readPlayerActionBatch(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxBatchBytes) return std::nullopt;
  PayloadReader r(bytes);
  const auto count = r.u8();
  std::vector<RawAction> out;
  // The entry being read when the reader fails is still pushed, so the list may only be returned
  // after the complete() test below.
  for (std::size_t i = 0; i < count && !r.failed(); ++i) {
    RawAction action;
    action.type = r.u8();
    const auto length = r.u16();
    const auto payload = r.raw(length);
    action.payload.assign(payload.begin(), payload.end());
    out.push_back(std::move(action));
  }
  if (!r.complete()) return std::nullopt;
  return out;
}

Bytes writeAllPlayersBatch(std::span<const PlayerBatch> batches) {
  if (batches.size() > 255) throw ActionEncodeError("Maximum player count exceeded");
  PayloadWriter w;
  w.u8(static_cast<std::uint8_t>(batches.size()));
  for (const auto& batch : batches) {
    // Without this check a batch of 65536 bytes would have its length cast to 0.
    if (batch.batch.size() > 0xFFFF) throw ActionEncodeError(kSizeExceeded);
    w.u8(batch.playerNumber);
    w.u16(static_cast<std::uint16_t>(batch.batch.size()));
    w.raw(batch.batch);
  }
  return w.take();
}

std::optional<std::vector<PlayerBatch>> readAllPlayersBatch(std::span<const std::uint8_t> bytes) {
  PayloadReader r(bytes);
  const auto count = r.u8();
  std::vector<PlayerBatch> out;
  for (std::size_t i = 0; i < count && !r.failed(); ++i) {
    PlayerBatch batch;
    batch.playerNumber = r.u8();
    const auto length = r.u16();
    const auto data = r.raw(length);
    batch.batch.assign(data.begin(), data.end());
    out.push_back(std::move(batch));
  }
  if (!r.complete()) return std::nullopt;
  return out;
}

}  // namespace kestrum::sim::turns
