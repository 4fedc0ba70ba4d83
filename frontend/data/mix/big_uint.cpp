/*
 * Does modular arithmetic on unsigned numbers held as 32-bit limbs. The simple operations (shift,
 * add, subtract, compare) build mod and mulMod, which work one bit at a time and keep their
 * running value below the modulus. powMod uses Montgomery multiplication on raw limb arrays for
 * odd moduli above 1 and falls back on mulMod otherwise. Operations that can leave zero limbs at
 * the top trim them, because compare, equality, isZero and bitLength rely on there being none.
 */
#include "data/mix/big_uint.h"

#include <algorithm>
#include <stdexcept>

namespace kestrum::data {

BigUint BigUint::fromLittleEndian(std::span<const std::uint8_t> bytes) {
  BigUint v;
  // Rounds up to whole limbs: 5 bytes take (5 + 3) / 4 = 2 limbs, the second holding one byte.
  v.limbs_.assign((bytes.size() + 3) / 4, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) v.limbs_[i / 4] |= std::uint32_t(bytes[i]) << (8 * (i % 4));
  v.trim();
  return v;
}

BigUint BigUint::fromBigEndian(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> reversed(bytes.rbegin(), bytes.rend());
  return fromLittleEndian(reversed);
}

std::vector<std::uint8_t> BigUint::toLittleEndian(std::size_t width) const {
  std::vector<std::uint8_t> out(width, 0);
  for (std::size_t i = 0; i < width && i / 4 < limbs_.size(); ++i)
    out[i] = std::uint8_t(limbs_[i / 4] >> (8 * (i % 4)));
  return out;
}

std::size_t BigUint::bitLength() const {
  if (limbs_.empty()) return 0;
  std::uint32_t top = limbs_.back();
  std::size_t bits = 0;
  while (top) {
    ++bits;
    top >>= 1;
  }
  return (limbs_.size() - 1) * 32 + bits;
}

bool BigUint::testBit(std::size_t bit) const {
  std::size_t limb = bit / 32;
  return limb < limbs_.size() && ((limbs_[limb] >> (bit % 32)) & 1u);
}

int compare(const BigUint& a, const BigUint& b) {
  if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
  for (std::size_t i = a.limbs_.size(); i-- > 0;) {
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
  }
  return 0;
}

void BigUint::trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

void BigUint::shiftLeftOne() {
  std::uint32_t carry = 0;
  for (auto& limb : limbs_) {
    std::uint32_t next = limb >> 31;
    limb = (limb << 1) | carry;
    carry = next;
  }
  if (carry) limbs_.push_back(carry);
}

void BigUint::subtract(const BigUint& b) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    std::int64_t d = std::int64_t(limbs_[i]) - borrow - (i < b.limbs_.size() ? std::int64_t(b.limbs_[i]) : 0);
    borrow = d < 0 ? 1 : 0;
    // A negative difference wraps by 2^32: 0 - 1 gives -1, stored as 0xFFFFFFFF, and the next limb
    // pays the borrow.
    limbs_[i] = std::uint32_t(d + (borrow << 32));
  }
  trim();
}

void BigUint::add(const BigUint& b) {
  if (limbs_.size() < b.limbs_.size()) limbs_.resize(b.limbs_.size(), 0);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    std::uint64_t s = std::uint64_t(limbs_[i]) + carry + (i < b.limbs_.size() ? b.limbs_[i] : 0);
    limbs_[i] = std::uint32_t(s);
    carry = s >> 32;
  }
  if (carry) limbs_.push_back(std::uint32_t(carry));
}

BigUint BigUint::mod(const BigUint& a, const BigUint& modulus) {
  if (modulus.isZero()) throw std::invalid_argument("modulus is zero");
  // Bit by bit from the top: r = 2r + bit, reduced once per step.
  BigUint r;
  // For 5 mod 3 the bits 1, 0, 1 make r go 1, 2, then 5, which is reduced to 2. As r starts each
  // step below the modulus, 2r + 1 is below twice the modulus, so one subtraction is enough.
  for (std::size_t bit = a.bitLength(); bit-- > 0;) {
    r.shiftLeftOne();
    if (a.testBit(bit)) {
      // Zero has no limbs, and shifting it adds none, so a limb is needed before the bit can be
      // set.
      if (r.limbs_.empty()) r.limbs_.push_back(0);
      r.limbs_[0] |= 1u;
    }
    if (compare(r, modulus) >= 0) r.subtract(modulus);
  }
  return r;
}

BigUint BigUint::mulMod(const BigUint& a, const BigUint& b, const BigUint& modulus) {
  BigUint x = mod(a, modulus), y = mod(b, modulus);
  BigUint r;
  for (std::size_t bit = x.bitLength(); bit-- > 0;) {
    r.shiftLeftOne();
    if (compare(r, modulus) >= 0) r.subtract(modulus);
    if (x.testBit(bit)) {
      r.add(y);
      if (compare(r, modulus) >= 0) r.subtract(modulus);
    }
  }
  return r;
}

namespace {

// Montgomery multiplication over k 32-bit limbs (the CIOS form): a * b / 2^(32k)
// mod n, for a, b < n and n odd. t has room for k + 2 limbs.
void montgomeryMultiply(const std::uint32_t* a, const std::uint32_t* b, const std::uint32_t* n, std::uint32_t nPrime,
                        std::size_t k, std::uint32_t* out) {
  std::vector<std::uint32_t> t(k + 2, 0);
  for (std::size_t i = 0; i < k; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < k; ++j) {
      // Cannot overflow: (2^32 - 1)^2 plus two more values of 2^32 - 1 is exactly 2^64 - 1.
      std::uint64_t sum = std::uint64_t(t[j]) + std::uint64_t(a[j]) * b[i] + carry;
      t[j] = std::uint32_t(sum);
      carry = sum >> 32;
    }
    std::uint64_t sum = std::uint64_t(t[k]) + carry;
    t[k] = std::uint32_t(sum);
    t[k + 1] = std::uint32_t(sum >> 32);

    // m is chosen so that adding m * n makes the lowest limb zero. That limb is then dropped by
    // storing each sum one place lower, which divides by 2^32 exactly.
    const std::uint32_t m = t[0] * nPrime;
    carry = (std::uint64_t(t[0]) + std::uint64_t(m) * n[0]) >> 32;
    for (std::size_t j = 1; j < k; ++j) {
      std::uint64_t s2 = std::uint64_t(t[j]) + std::uint64_t(m) * n[j] + carry;
      t[j - 1] = std::uint32_t(s2);
      carry = s2 >> 32;
    }
    sum = std::uint64_t(t[k]) + carry;
    t[k - 1] = std::uint32_t(sum);
    t[k] = t[k + 1] + std::uint32_t(sum >> 32);
  }
  // t < 2n: one conditional subtraction.
  bool geq = t[k] != 0;
  if (!geq) {
    geq = true;
    for (std::size_t j = k; j-- > 0;) {
      if (t[j] != n[j]) {
        geq = t[j] > n[j];
        break;
      }
    }
  }
  if (geq) {
    std::int64_t borrow = 0;
    for (std::size_t j = 0; j < k; ++j) {
      std::int64_t d = std::int64_t(t[j]) - n[j] - borrow;
      borrow = d < 0 ? 1 : 0;
      t[j] = std::uint32_t(d + (borrow << 32));
    }
  }
  // The result is written only at the end, so out may be the same array as a or b, as in the
  // squaring in powMod.
  std::copy_n(t.begin(), k, out);
}

}  // namespace

BigUint BigUint::powMod(const BigUint& base, const BigUint& exponent, const BigUint& modulus) {
  if (modulus.isZero()) throw std::invalid_argument("modulus is zero");
  const std::size_t k = modulus.limbs_.size();
  if (!(modulus.limbs_[0] & 1u) || (k == 1 && modulus.limbs_[0] == 1)) {
    // Even moduli never occur in the archive keys; keep the plain form for them.
    BigUint result = mod(fromLittleEndian(std::vector<std::uint8_t>{1}), modulus);
    BigUint b = mod(base, modulus);
    for (std::size_t bit = exponent.bitLength(); bit-- > 0;) {
      result = mulMod(result, result, modulus);
      if (exponent.testBit(bit)) result = mulMod(result, b, modulus);
    }
    return result;
  }
  // -n^-1 mod 2^32 by Newton's iteration (each step doubles the correct bits).
  std::uint32_t inverse = 1;
  // For an odd n the start value 1 is right in the lowest bit, and five steps take that to 2, 4,
  // 8, 16 and 32 bits.
  for (int i = 0; i < 5; ++i) inverse *= 2 - modulus.limbs_[0] * inverse;
  const std::uint32_t nPrime = 0u - inverse;

  // R = 2^(32k); into Montgomery form by multiplying with R^2 mod n.
  BigUint r2;
  r2.limbs_.assign(2 * k + 1, 0);
  r2.limbs_[2 * k] = 1;
  r2 = mod(r2, modulus);
  auto padded = [k](const BigUint& v) {
    std::vector<std::uint32_t> limbs(v.limbs_);
    limbs.resize(k, 0);
    return limbs;
  };
  const auto n = padded(modulus);
  const auto r2Limbs = padded(r2);
  const auto baseLimbs = padded(mod(base, modulus));
  std::vector<std::uint32_t> one(k, 0);
  one[0] = 1;

  std::vector<std::uint32_t> x(k), b(k);
  // Multiplying by R^2 and dividing by R leaves base * R. The same with 1 gives R mod n, the
  // Montgomery form of 1, which is also what x still holds after the loop for an exponent of zero.
  montgomeryMultiply(baseLimbs.data(), r2Limbs.data(), n.data(), nPrime, k, b.data());
  montgomeryMultiply(one.data(), r2Limbs.data(), n.data(), nPrime, k, x.data());
  for (std::size_t bit = exponent.bitLength(); bit-- > 0;) {
    montgomeryMultiply(x.data(), x.data(), n.data(), nPrime, k, x.data());
    if (exponent.testBit(bit)) montgomeryMultiply(x.data(), b.data(), n.data(), nPrime, k, x.data());
  }
  // Multiplying by a plain 1 divides R out again and gives the ordinary value.
  montgomeryMultiply(x.data(), one.data(), n.data(), nPrime, k, x.data());
  BigUint result;
  result.limbs_ = std::move(x);
  // x has k limbs whatever its value, so a small result has zeros at the top that must go.
  result.trim();
  return result;
}

}  // namespace kestrum::data
