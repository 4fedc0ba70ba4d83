/*
 * Registers one callback per trait slot with the object factory, each deciding from the object's
 * rules whether to add its trait. The orders later look these traits up on the unit or target, so
 * the conditions here decide which orders can take effect. The callbacks cast to Techno unchecked
 * and must only run for such objects.
 */
#include "sim/objects/orders/order_trait_attachers.h"

#include "data/rules/techno_rules.h"
#include "sim/objects/entering/garrison_trait.h"
#include "sim/objects/entering/transport_trait.h"
#include "sim/objects/object_factory.h"
#include "sim/objects/orders/rally_point_trait.h"
#include "sim/objects/techno.h"
#include "sim/objects/unit_order_trait.h"

namespace kestrum::sim {

void registerOrderTraitAttachers(ObjectFactory& factory) {
  factory.setTraitAttacher(TraitSlot::UnitOrder, [](GameObject& obj, const TraitAttachContext&) {
    obj.addTraitToFront(std::make_unique<UnitOrderTrait>(static_cast<Techno&>(obj)));
  });
  factory.setTraitAttacher(TraitSlot::Transport, [](GameObject& obj, const TraitAttachContext&) {
    auto& techno = static_cast<Techno&>(obj);
    // EnterTransportOrder requires this trait, so a unit whose rules give no passengers can never
    // be boarded.
    if (techno.technoRules().passengers > 0 && !obj.traits.find<TransportTrait>()) {
      obj.addTrait(std::make_unique<TransportTrait>(techno));
    }
  });
  factory.setTraitAttacher(TraitSlot::Garrison, [](GameObject& obj, const TraitAttachContext&) {
    auto& techno = static_cast<Techno&>(obj);
    if (techno.technoRules().canBeOccupied) obj.addTrait(std::make_unique<GarrisonTrait>(techno));
  });
  factory.setTraitAttacher(TraitSlot::TankBunker, [](GameObject& obj, const TraitAttachContext&) {
    auto& techno = static_cast<Techno&>(obj);
    if (techno.technoRules().bunker) obj.addTrait(std::make_unique<TankBunkerTrait>(techno));
  });
  factory.setTraitAttacher(TraitSlot::RallyPoint, [](GameObject& obj, const TraitAttachContext&) {
    const auto kind = static_cast<Techno&>(obj).technoRules().factory;
    // Must match hasRallyPoint: MoveOrder accepts a building by that check, but its onAdd sets the
    // point only if the trait exists.
    if (kind != data::FactoryType::None && kind != data::FactoryType::BuildingType) {
      obj.addTrait(std::make_unique<RallyPointTrait>());
    }
  });
}

}  // namespace kestrum::sim
