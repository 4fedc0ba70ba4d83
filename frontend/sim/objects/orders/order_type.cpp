/*
 * Converts order types to printable names and checked wire numbers to order types.
 */
#include "sim/objects/orders/order_type.h"

#include <cmath>

namespace kestrum::sim {

std::string orderTypeName(OrderType type) {
  switch (type) {
#define KESTRUM_ORDER_TYPE_NAME(name, value) \
  case OrderType::name:                      \
    return #name;
    KESTRUM_ORDER_TYPES(KESTRUM_ORDER_TYPE_NAME)
#undef KESTRUM_ORDER_TYPE_NAME
  }
  return std::to_string(static_cast<int>(type));
}

std::optional<OrderType> orderTypeFromNumber(double number) {
  // The range test must precede the cast and also rejects NaN; 19 passes, while 20 and 2.5 give
  // nothing.
  if (!(number >= 0 && number < kOrderTypeCount) || std::floor(number) != number) return std::nullopt;
  return static_cast<OrderType>(static_cast<int>(number));
}

}  // namespace kestrum::sim
