/*
 * Supplies the vector operations that need a root or an angle, each built on the deterministic
 * helpers, so results do not depend on the platform's maths library.
 */
#include "sim/math/vector.h"

#include <algorithm>

#include "sim/math/det_math.h"

namespace kestrum::sim {
namespace {

double angleFromCosine(double dotProduct, double lengthSqProduct) {
  // A zero-length vector has no direction; returning early also avoids 0 / 0.
  if (lengthSqProduct == 0) return det::kHalfPi;
  const double cosine = dotProduct / det::sqrt(lengthSqProduct);
  // Rounding can push the ratio just past 1 or -1, where det::acos gives NaN.
  return det::acos(std::clamp(cosine, -1.0, 1.0));
}

}  // namespace

double Vector2::length() const { return det::sqrt(lengthSq()); }
double Vector2::distanceTo(Vector2 v) const { return (*this - v).length(); }
// Negating both parts and adding pi moves the range from [-pi, pi] to [0, 2pi]: (0, 1) gives -pi/2
// + pi = pi/2.
double Vector2::angle() const { return det::atan2(-y, -x) + det::kPi; }
double Vector2::angleTo(Vector2 v) const { return angleFromCosine(dot(v), lengthSq() * v.lengthSq()); }

Vector2 Vector2::rotateAround(Vector2 center, double angle) const {
  const double c = det::cos(angle);
  const double s = det::sin(angle);
  const double dx = x - center.x;
  const double dy = y - center.y;
  return {dx * c - dy * s + center.x, dx * s + dy * c + center.y};
}

double Vector3::length() const { return det::sqrt(lengthSq()); }
double Vector3::distanceTo(Vector3 v) const { return (*this - v).length(); }
double Vector3::angleTo(Vector3 v) const { return angleFromCosine(dot(v), lengthSq() * v.lengthSq()); }

Vector3 Vector3::applyAxisAngle(Vector3 axis, double angle) const {
  const double c = det::cos(angle);
  const double s = det::sin(angle);
  return (*this * c) + (axis.cross(*this) * s) + (axis * (axis.dot(*this) * (1 - c)));
}

Vector3 Vector3::rotateAroundY(double angle) const {
  const double c = det::cos(angle);
  const double s = det::sin(angle);
  return {x * c + z * s, y, z * c - x * s};
}

}  // namespace kestrum::sim
