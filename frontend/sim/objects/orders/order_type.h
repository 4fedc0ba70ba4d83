#pragma once
// Order types: what a player can ask of a unit. The numbers are the wire
// values of the OrderUnits action and of saved order states, so they never
// change; a new type goes at the end.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum::sim {

#define KESTRUM_ORDER_TYPES(X) \
  X(Move, 0)                   \
  X(ForceMove, 1)              \
  X(Attack, 2)                 \
  X(ForceAttack, 3)            \
  X(AttackMove, 4)             \
  X(Guard, 5)                  \
  X(GuardArea, 6)              \
  X(Capture, 7)                \
  X(Occupy, 8)                 \
  X(Deploy, 9)                 \
  X(DeploySelected, 10)        \
  X(Stop, 11)                  \
  X(Cheer, 12)                 \
  X(Dock, 13)                  \
  X(Gather, 14)                \
  X(Repair, 15)                \
  X(Scatter, 16)               \
  X(EnterTransport, 17)        \
  X(PlaceBomb, 18)             \
  X(DetonateBomb, 19)

enum class OrderType : std::uint8_t {
#define KESTRUM_ORDER_TYPE_ENUM(name, value) name = value,
  KESTRUM_ORDER_TYPES(KESTRUM_ORDER_TYPE_ENUM)
#undef KESTRUM_ORDER_TYPE_ENUM
};

inline constexpr int kOrderTypeCount = 20;

// "Move", "ForceMove", ...; the decimal number for a value outside the list.
std::string orderTypeName(OrderType type);
// The order type of a wire number, or nothing outside 0..19.
std::optional<OrderType> orderTypeFromNumber(double number);

// Tried in this order when the requested order is not possible for a unit
// (building orders from a selection); Move comes last, separately, when the
// request had a target and was not Deploy.
inline constexpr std::array<OrderType, 10> kFallbackOrderTypes = {
    OrderType::Occupy,         OrderType::Dock,      OrderType::Attack,       OrderType::Capture, OrderType::Repair,
    OrderType::EnterTransport, OrderType::PlaceBomb, OrderType::DetonateBomb, OrderType::Deploy,  OrderType::Gather,
};

// What the HUD shows for an order's target.
enum class OrderFeedbackType : std::uint8_t {
  None = 0,
  Move = 1,
  Attack = 2,
  Enter = 3,
  Capture = 4,
  SpecialAttack = 5,
  Repair = 6,
};

}  // namespace kestrum::sim
