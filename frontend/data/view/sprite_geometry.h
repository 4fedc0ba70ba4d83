#pragma once
// Sprite geometry for the world camera: one bitmap area drawn on two quads
// side by side (8 vertices, 4 triangles) that face the camera, or lie on the
// ground when flat. The page builds the same geometry for its own sprites
// (frontend/view/render/sprite_geometry.ts); this copy lets per-map meshes
// (the terrain) be built here once and handed over as arrays.
//
// Model
// - Lengths are world units. c = cos(camera yaw) x scale is one screen pixel
//   along the ground, l = c / sin(-pitch) = 2c one pixel of a flat sprite's
//   depth. The world camera's yaw is pi/4 and its pitch -pi/6 (Euler order
//   Y-X-Z), `scale` is 256/30 in the world.
// - The quad is w x c wide and h x c (flat: h x l) high; the split column is
//   w/2, or for upright depth sprites the anchor column -offset.x when it
//   lies inside the area. `align` (1, -1) puts the area's top-left pixel at
//   the pixel offset; (0, -1) centres it horizontally with its top edge at
//   the anchor.
// - Depth sprites fold back from the anchor column (z = depthOffset -
//   0.8 |x| / cos(pitch) x tan(yaw) on the left, / tan(yaw) on the right).
// - Texture coordinates address texel centres of an atlas W x H uploaded
//   with a vertical flip: u0 = (x + 0.5) / W, v0 = 1 - (y + h - 0.5) / H,
//   du = max(0, w - 1) / W, dv = max(0, h - 1) / H.
// - Vertex order per quad: top-left, top-right, bottom-left, bottom-right;
//   indices per quad 0, 2, 1, 2, 3, 1 (the second quad adds 4).
#include <array>
#include <cstdint>

namespace kestrum::data::view {

inline constexpr double kIsoWorldScale = 256.0 / 30.0;
inline constexpr double kMagicDepthScale = 0.8;

struct SpriteArea {
  double x = 0, y = 0, width = 0, height = 0;
};

struct SpriteRequest {
  double textureWidth = 1, textureHeight = 1;
  SpriteArea area;
  double offsetX = 0, offsetY = 0;
  double alignX = 1, alignY = -1;
  double scale = kIsoWorldScale;
  bool flat = false;
  bool depth = false;
  double depthOffset = 0;
};

struct SpriteGeometry {
  std::array<float, 24> positions{};  // 8 x (x, y, z)
  std::array<float, 16> uvs{};        // 8 x (u, v)
  static constexpr std::array<std::uint32_t, 12> kIndices = {0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5};
};

SpriteGeometry createSpriteGeometry(const SpriteRequest& request);

}  // namespace kestrum::data::view
