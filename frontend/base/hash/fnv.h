#pragma once
// The hash forms the world hash and every trait hash are built from.
//
// - fnv32a: FNV-1a 32 (offset basis 2166136261, prime 16777619, arithmetic
//   modulo 2^32) over a list of numbers, each XORed in whole as a 32-bit
//   integer (ToUint32: truncated toward zero, taken modulo 2^32) before the
//   multiplication. The result is unsigned.
// - fnv32aStrings: FNV-1a over bytes. Each item is written as its UTF-8 bytes
//   preceded by their count as four little-endian bytes; a number item is
//   written as its JavaScript text (shortest round-trip digits), so 0.5 and
//   "0.5" hash alike. By convention a trait's hash starts with the trait's name.
// - canonicalFloat64: the form in which a double may enter a hash: -0 becomes 0,
//   and a non-finite value throws std::range_error
//   "Non-finite canonical Float64 in <label>".
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace kestrum {

inline constexpr std::uint32_t kFnvOffsetBasis = 2166136261u;
inline constexpr std::uint32_t kFnvPrime = 16777619u;

std::uint32_t fnv32a(std::span<const double> values);
std::uint32_t fnv32a(std::span<const std::uint32_t> words);
std::uint32_t fnv32a(std::initializer_list<double> values);

// One item of fnv32aStrings: text (engine text, UTF-8) or a number.
class HashItem {
 public:
  HashItem(std::string_view text) : text_(text), isNumber_(false) {}
  HashItem(const char* text) : text_(text), isNumber_(false) {}
  HashItem(const std::string& text) : text_(text), isNumber_(false) {}
  HashItem(double number) : number_(number) {}
  HashItem(int number) : number_(number) {}
  HashItem(unsigned number) : number_(number) {}
  HashItem(long number) : number_(static_cast<double>(number)) {}
  HashItem(long long number) : number_(static_cast<double>(number)) {}
  HashItem(unsigned long number) : number_(static_cast<double>(number)) {}
  HashItem(unsigned long long number) : number_(static_cast<double>(number)) {}

  bool isNumber() const { return isNumber_; }
  std::string_view text() const { return text_; }
  double number() const { return number_; }

 private:
  std::string_view text_;
  double number_ = 0;
  bool isNumber_ = true;
};

std::uint32_t fnv32aStrings(std::span<const HashItem> items);
std::uint32_t fnv32aStrings(std::initializer_list<HashItem> items);

double canonicalFloat64(double value, std::string_view label);

}  // namespace kestrum
