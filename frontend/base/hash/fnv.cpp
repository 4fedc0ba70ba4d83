/*
 * Folds numbers or text into a 32-bit hash, starting from the offset basis and doing one XOR and
 * one multiplication per step. The fnv32a overloads consume a whole word per step, while
 * fnv32aStrings consumes single bytes. Input order affects the result.
 */
#include "base/hash/fnv.h"

#include <cmath>
#include <stdexcept>

#include "base/js_number.h"
#include "base/text/utf.h"

namespace kestrum {
namespace {

std::uint32_t mix(std::uint32_t hash, std::uint32_t value) { return (hash ^ value) * kFnvPrime; }

std::uint32_t mixBytes(std::uint32_t hash, std::string_view bytes) {
  // The cast stops a signed char of 0x80 or above from sign-extending and disturbing the upper 24
  // bits.
  for (char c : bytes) hash = mix(hash, static_cast<unsigned char>(c));
  return hash;
}

}  // namespace

std::uint32_t fnv32a(std::span<const double> values) {
  std::uint32_t hash = kFnvOffsetBasis;
  for (double v : values) hash = mix(hash, kestrum::toUint32(v));
  return hash;
}

std::uint32_t fnv32a(std::span<const std::uint32_t> words) {
  std::uint32_t hash = kFnvOffsetBasis;
  for (std::uint32_t w : words) hash = mix(hash, w);
  return hash;
}

std::uint32_t fnv32a(std::initializer_list<double> values) { return fnv32a(std::span(values.begin(), values.size())); }

std::uint32_t fnv32aStrings(std::span<const HashItem> items) {
  std::uint32_t hash = kFnvOffsetBasis;
  for (const HashItem& item : items) {
    const std::string bytes =
        item.isNumber() ? kestrum::numberToString(item.number()) : kestrum::encodeUtf8(item.text());
    const auto n = static_cast<std::uint32_t>(bytes.size());
    // The length goes in first to mark item borders: without it, "ab", "c" and "a", "bc" would
    // feed identical bytes.
    for (int shift = 0; shift < 32; shift += 8) hash = mix(hash, (n >> shift) & 0xFF);
    hash = mixBytes(hash, bytes);
  }
  return hash;
}

std::uint32_t fnv32aStrings(std::initializer_list<HashItem> items) {
  return fnv32aStrings(std::span(items.begin(), items.size()));
}

double canonicalFloat64(double value, std::string_view label) {
  if (!std::isfinite(value)) throw std::range_error("Non-finite canonical Float64 in " + std::string(label));
  // -0 compares equal to 0, so both zeros leave here with the same bits.
  return value == 0 ? 0.0 : value;
}

}  // namespace kestrum
