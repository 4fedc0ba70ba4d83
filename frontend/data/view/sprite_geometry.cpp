/*
 * Turns a sprite's pixel area into two textured quads, side by side, in world space.
 * createSpriteGeometry scales and aligns the corners in the sprite's own plane, sets their depth,
 * lays flat sprites down and then turns everything by the fixed pitch and yaw. Depth has to come
 * before the turns, while z is still the sprite's normal.
 */
#include "data/view/sprite_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrum::data::view {
namespace {

constexpr double kPitch = -std::numbers::pi / 6;
constexpr double kYaw = std::numbers::pi / 4;

struct Vec3 {
  double x, y, z;
};

// Rotation by Euler angles (x, y, 0) in order Y-X-Z, as the scene graph builds it.
Vec3 rotateYXZ(const Vec3& v, double ax, double ay) {
  const double a = std::cos(ax), b = std::sin(ax), c = std::cos(ay), d = std::sin(ay);
  return {c * v.x + d * b * v.y + a * d * v.z, a * v.y - b * v.z, -d * v.x + c * b * v.y + a * c * v.z};
}

Vec3 rotateX(const Vec3& v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}

}  // namespace

SpriteGeometry createSpriteGeometry(const SpriteRequest& r) {
  const double c = std::cos(kYaw) * r.scale;
  // The sine of 30 degrees is 0.5, so a flat sprite is made twice as tall to make up for the
  // ground looking half as deep at this pitch.
  const double l = c / std::sin(-kPitch);
  const double w = r.area.width, h = r.area.height;
  const double u = w * c;
  const double d = h * (r.flat ? l : c);
  const bool upright = r.depth && !r.flat;
  // With width 60 and offsetX -20 the seam lies at 20; with offsetX 5 it falls back to 30. If
  // alignX is 1, the first case puts the seam at x = 0, where the depth formula changes sides.
  const double split = upright && -r.offsetX >= 0 && -r.offsetX <= w ? -r.offsetX : w / 2;

  const double tx = r.alignX * u / 2 + r.offsetX * c;
  const double ty = r.alignY * d / 2 - r.offsetY * (r.flat ? l : c);
  const double xs[3] = {-u / 2, -u / 2 + split * c, u / 2};
  const SpriteArea quads[2] = {{r.area.x, r.area.y, split, h}, {r.area.x + split, r.area.y, w - split, h}};

  SpriteGeometry g;
  for (int q = 0; q < 2; ++q) {
    const double left = xs[q] + tx, right = xs[q + 1] + tx, top = d / 2 + ty, bottom = -d / 2 + ty;
    const Vec3 corners[4] = {{left, top, 0}, {right, top, 0}, {left, bottom, 0}, {right, bottom, 0}};
    const SpriteArea& a = quads[q];
    // Half a texel inside the area, so that the corners hit texel centres: x 10 and width 4 span
    // 10.5 to 13.5.
    const double u0 = (a.x + 0.5) / r.textureWidth;
    const double v0 = 1 - (a.y + a.height - 0.5) / r.textureHeight;
    const double du = std::max(0.0, a.width - 1) / r.textureWidth;
    const double dv = std::max(0.0, a.height - 1) / r.textureHeight;
    const double uvs[4][2] = {{u0, v0 + dv}, {u0 + du, v0 + dv}, {u0, v0}, {u0 + du, v0}};
    for (int i = 0; i < 4; ++i) {
      Vec3 v = corners[i];
      if (upright) {
        v.z = v.x < 0 ? r.depthOffset - kMagicDepthScale * std::abs(v.x) / std::cos(kPitch) * std::tan(kYaw)
                      : r.depthOffset - kMagicDepthScale * v.x / std::cos(kPitch) / std::tan(kYaw);
      } else if (r.depth && r.flat && r.depthOffset != 0) {
        v.z = r.depthOffset;
      }
      // This turn and the pitch add up to -90 degrees, so the quad lies level and its depthOffset
      // becomes height.
      if (r.flat) v = rotateX(v, -kPitch - std::numbers::pi / 2);
      v = rotateYXZ(v, kPitch, kYaw);
      const int at = q * 4 + i;
      g.positions[at * 3] = static_cast<float>(v.x);
      g.positions[at * 3 + 1] = static_cast<float>(v.y);
      g.positions[at * 3 + 2] = static_cast<float>(v.z);
      g.uvs[at * 2] = static_cast<float>(uvs[i][0]);
      g.uvs[at * 2 + 1] = static_cast<float>(uvs[i][1]);
    }
  }
  return g;
}

}  // namespace kestrum::data::view
