#pragma once
// The engine's 2-D and 3-D vectors: plain values of doubles. Lengths, distances,
// angles and rotations go through the deterministic helpers (det_math.h), so
// they give the same doubles in every build. (x, z) is the ground plane of a
// world position; y is up.
namespace kestrum::sim {

struct Vector2 {
  double x = 0;
  double y = 0;

  friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vector2 operator*(Vector2 a, double s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Vector2 a, Vector2 b) = default;

  double dot(Vector2 v) const { return x * v.x + y * v.y; }
  double lengthSq() const { return x * x + y * y; }
  double length() const;
  double distanceTo(Vector2 v) const;
  // The angle to the positive x axis, in [0, 2pi] (as the page's vectors give it).
  double angle() const;
  // The angle between the two vectors, in [0, pi]; pi/2 when either is zero.
  double angleTo(Vector2 v) const;
  // This point turned by `angle` radians around `center`.
  Vector2 rotateAround(Vector2 center, double angle) const;
};

struct Vector3 {
  double x = 0;
  double y = 0;
  double z = 0;

  friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vector3 operator*(Vector3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
  friend bool operator==(Vector3 a, Vector3 b) = default;

  double dot(Vector3 v) const { return x * v.x + y * v.y + z * v.z; }
  Vector3 cross(Vector3 v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }
  double lengthSq() const { return x * x + y * y + z * z; }
  double length() const;
  double distanceTo(Vector3 v) const;
  // The angle between the two vectors, in [0, pi]; pi/2 when either is zero.
  double angleTo(Vector3 v) const;
  // This vector turned by `angle` radians around the unit vector `axis`
  // (right-handed, Rodrigues' formula).
  Vector3 applyAxisAngle(Vector3 axis, double angle) const;
  // Turned around the up (y) axis: the facing change of a ground direction.
  Vector3 rotateAroundY(double angle) const;
};

}  // namespace kestrum::sim
