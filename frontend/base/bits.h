#pragma once
// bitCast: std::bit_cast for both builds (this Emscripten's libc++ lacks it).
// Both compilers provide the builtin behind it, so it stays constexpr.
#include <type_traits>

namespace kestrum {

template <typename To, typename From>
constexpr To bitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "bitCast needs types of one size");
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}

}  // namespace kestrum
