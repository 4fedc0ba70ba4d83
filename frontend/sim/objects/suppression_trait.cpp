/*
 * Counts suppression down by one per tick and describes the counter in a single table that
 * hashing, capture and restore share.
 */
#include "sim/objects/suppression_trait.h"

#include <array>

namespace kestrum::sim {

const StateTable<SuppressionTrait>& SuppressionTrait::stateTable() {
  using Field = StateField<SuppressionTrait>;
  static const std::array<Field, 1> fields = {
      Field::integer("ticksLeft", &SuppressionTrait::ticksLeft_, 0, kSuppressionTicks),
  };
  static const StateTable<SuppressionTrait> table{kHashName, "suppression trait", kStateVersion, fields};
  return table;
}

void SuppressionTrait::onTick(Game& game) {
  (void)game;
  // Stops at 0, the lower bound given in the table.
  if (ticksLeft_ > 0) ticksLeft_ -= 1;
}

}  // namespace kestrum::sim
