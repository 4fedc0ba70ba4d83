// libFuzzer target for every action payload reader and the batch readers:
// the input is read as the payload of each of the sixteen action types, as a
// player action batch and as the all-players form. Reading never throws; an
// action read as valid must write a payload that reads back as valid and
// writes the same bytes again, and its print text must be non-empty. Built
// and run by run-actions-fuzz.sh under ASan and UBSan.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sim/turns/action_batch.h"
#include "sim/turns/action_factory.h"

namespace {

using namespace kestrum::sim::turns;

const ActionFactory& factory() {
  static const ActionFactory f = makeActionFactory("local");
  return f;
}

void checkAction(std::uint8_t type, std::span<const std::uint8_t> payload) {
  const auto action = factory().decode(type, payload);
  if (!action) return;
  const ActionNames names;
  if (!action->isValid()) {
    if (!action->print(names).empty()) std::abort();
    return;
  }
  if (action->print(names).empty()) std::abort();
  const auto written = action->serialize();
  const auto again = factory().decode(type, written);
  if (!again->isValid() || again->serialize() != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (std::uint8_t type = 0; type < 16; ++type) checkAction(type, bytes);
  if (const auto batch = readPlayerActionBatch(bytes)) {
    for (const auto& raw : *batch) checkAction(raw.type, raw.payload);
    if (writePlayerActionBatch(std::span<const RawAction>(*batch)) !=
        std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
      std::abort();
  }
  if (const auto all = readAllPlayersBatch(bytes)) {
    if (writeAllPlayersBatch(*all) != std::vector<std::uint8_t>(bytes.begin(), bytes.end())) std::abort();
  }
  return 0;
}
