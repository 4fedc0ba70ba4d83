/*
 * Keeps one maker per type byte and uses it to build actions, either empty or filled from a
 * payload. Registration has to come first: until then create throws and decode gives nullptr for
 * each type. makeActionFactory does both steps and returns a factory ready for use.
 */
#include "sim/turns/action_factory.h"

namespace kestrum::sim::turns {

// Registering a type again replaces its maker.
void ActionFactory::registerMaker(std::uint8_t type, Maker maker) { makers_[type] = std::move(maker); }

std::unique_ptr<Action> ActionFactory::create(std::uint8_t type) const {
  if (!has(type)) throw ActionFactoryError("No factory registered for action type " + std::to_string(type));
  return makers_[type]();
}

std::unique_ptr<Action> ActionFactory::decode(std::uint8_t type, std::span<const std::uint8_t> payload) const {
  // Also keeps an empty std::function from being called, which would throw std::bad_function_call.
  if (!has(type)) return nullptr;
  auto action = makers_[type]();
  // The action is returned whether or not the payload fitted, so the caller has to ask isValid()
  // before using it, as processAction does.
  action->unserialize(payload);
  return action;
}

namespace {

template <typename T>
ActionFactory::Maker plain() {
  return [] { return std::make_unique<T>(); };
}

}  // namespace

void registerActionTypes(ActionFactory& factory, std::optional<std::string> localPlayerName) {
  const auto reg = [&](ActionType type, ActionFactory::Maker maker) {
    factory.registerMaker(static_cast<std::uint8_t>(type), std::move(maker));
  };
  reg(ActionType::NoAction, plain<NoAction>());
  // The name is captured by value because the maker outlives this call; each action made gets its
  // own copy.
  reg(ActionType::DropPlayer, [localPlayerName] { return std::make_unique<DropPlayerAction>(localPlayerName); });
  reg(ActionType::ObserveGame, plain<ObserveGameAction>());
  reg(ActionType::ResignGame, [localPlayerName] { return std::make_unique<ResignGameAction>(localPlayerName); });
  reg(ActionType::DebugCommand, plain<DebugCommandAction>());
  reg(ActionType::PlaceBuilding, plain<PlaceBuildingAction>());
  reg(ActionType::SellObject, plain<SellObjectAction>());
  reg(ActionType::ToggleRepair, plain<ToggleRepairAction>());
  reg(ActionType::SelectUnits, plain<SelectUnitsAction>());
  reg(ActionType::OrderUnits, plain<OrderUnitsAction>());
  reg(ActionType::UpdateQueue, plain<UpdateQueueAction>());
  reg(ActionType::ToggleAlliance, plain<ToggleAllianceAction>());
  reg(ActionType::ActivateSuperWeapon, plain<ActivateSuperWeaponAction>());
  reg(ActionType::PingLocation, plain<PingLocationAction>());
  reg(ActionType::DetonateIvanBombs, plain<DetonateIvanBombsAction>());
  reg(ActionType::DeactivateSuperWeapon, plain<DeactivateSuperWeaponAction>());
}

ActionFactory makeActionFactory(std::optional<std::string> localPlayerName) {
  ActionFactory factory;
  registerActionTypes(factory, std::move(localPlayerName));
  return factory;
}

}  // namespace kestrum::sim::turns
