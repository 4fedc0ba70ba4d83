// Sprite geometry: one bitmap area drawn on two quads side by side (8
// vertices, 4 triangles) that face the camera, or lie on the ground when
// flat. The same construction as the engine's (data/view/sprite_geometry.h),
// which builds the terrain's merged mesh; see there for the model.
import * as THREE from 'three';
import { ISO_WORLD_SCALE } from './coords';

export const MAGIC_DEPTH_SCALE = 0.8;
export const SPRITE_INDICES = [0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5];

export interface SpriteGeometryRequest {
  textureWidth: number;
  textureHeight: number;
  area?: { x: number; y: number; width: number; height: number };
  offset?: { x: number; y: number };
  align: { x: number; y: number };
  // Camera pitch and yaw; the world camera's by default.
  pitch?: number;
  yaw?: number;
  scale?: number;
  flat?: boolean;
  depth?: boolean;
  depthOffset?: number;
}

export interface SpriteArrays {
  positions: Float32Array;
  uvs: Float32Array;
}

export function spriteArrays(r: SpriteGeometryRequest): SpriteArrays {
  const pitch = r.pitch ?? -Math.PI / 6;
  const yaw = r.yaw ?? Math.PI / 4;
  const area = r.area ?? { x: 0, y: 0, width: r.textureWidth, height: r.textureHeight };
  const offset = r.offset ?? { x: 0, y: 0 };
  const flat = r.flat ?? false;
  const depth = r.depth ?? false;
  const depthOffset = r.depthOffset ?? 0;
  const c = Math.cos(yaw) * (r.scale ?? ISO_WORLD_SCALE);
  const l = c / Math.sin(-pitch);
  const w = area.width;
  const h = area.height;
  const u = w * c;
  const d = h * (flat ? l : c);
  const upright = depth && !flat;
  const split = upright && -offset.x >= 0 && -offset.x <= w ? -offset.x : w / 2;
  const tx = (r.align.x * u) / 2 + offset.x * c;
  const ty = (r.align.y * d) / 2 - offset.y * (flat ? l : c);
  const xs = [-u / 2, -u / 2 + split * c, u / 2];
  const quads = [
    { x: area.x, width: split },
    { x: area.x + split, width: w - split },
  ];
  const rotation = new THREE.Matrix4().makeRotationFromEuler(new THREE.Euler(pitch, yaw, 0, 'YXZ'));
  if (flat) rotation.multiply(new THREE.Matrix4().makeRotationX(-pitch - Math.PI / 2));
  const positions = new Float32Array(24);
  const uvs = new Float32Array(16);
  const v = new THREE.Vector3();
  for (let q = 0; q < 2; q++) {
    const left = xs[q]! + tx;
    const right = xs[q + 1]! + tx;
    const top = d / 2 + ty;
    const bottom = -d / 2 + ty;
    const quad = quads[q]!;
    const u0 = (quad.x + 0.5) / r.textureWidth;
    const v0 = 1 - (area.y + h - 0.5) / r.textureHeight;
    const du = Math.max(0, quad.width - 1) / r.textureWidth;
    const dv = Math.max(0, h - 1) / r.textureHeight;
    const corners = [
      [left, top, u0, v0 + dv],
      [right, top, u0 + du, v0 + dv],
      [left, bottom, u0, v0],
      [right, bottom, u0 + du, v0],
    ] as const;
    corners.forEach(([x, y, tu, tv], i) => {
      let z = 0;
      if (upright) {
        z =
          x < 0
            ? depthOffset - ((MAGIC_DEPTH_SCALE * Math.abs(x)) / Math.cos(pitch)) * Math.tan(yaw)
            : depthOffset - (MAGIC_DEPTH_SCALE * x) / Math.cos(pitch) / Math.tan(yaw);
      } else if (depth && flat && depthOffset !== 0) {
        z = depthOffset;
      }
      v.set(x, y, z).applyMatrix4(rotation);
      const at = q * 4 + i;
      positions.set([v.x, v.y, v.z], at * 3);
      uvs.set([tu, tv], at * 2);
    });
  }
  return { positions, uvs };
}

export function createSpriteGeometry(r: SpriteGeometryRequest): THREE.BufferGeometry {
  const { positions, uvs } = spriteArrays(r);
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute('uv', new THREE.BufferAttribute(uvs, 2));
  geometry.setIndex(SPRITE_INDICES);
  return geometry;
}
