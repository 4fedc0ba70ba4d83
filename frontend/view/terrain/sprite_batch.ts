// A batch builder: a fixed-capacity sprite mesh for the map's object layers
// (trees, ore, walls, smudges), so that thousands of small sprites are a few
// draw calls. Each sprite takes a slot of 8 vertices and 12 indices; the draw
// range covers slots 0 .. used - 1. A removed sprite's slot is hidden (the
// alpha of its colour multiplier is 0) and goes on a free list threaded
// through the first position component of each free slot (-1 ends it), so
// the next sprite added reuses it.
//
// Layers re-sort their sprites back to front (by x + z, then x - z, then
// frame) at most once a second after a change, so that sprites drawn without
// depth overlap correctly.
import * as THREE from 'three';
import type { Point3 } from '../render/coords';
import type { SpriteArrays } from '../render/sprite_geometry';
import { SPRITE_INDICES } from '../render/sprite_geometry';

export const BATCH_FULL = 'Batch is full';
export const DEFAULT_BATCH_CAPACITY = 10000;
const VERTICES = 8;

export interface BatchSpriteSpec {
  frame: number;
  position: Point3;
  // The sprite's vertices around its anchor and its texture coordinates.
  geometry: SpriteArrays;
  light: [number, number, number];
  opacity?: number;
}

export class SpriteBatchBuilder {
  readonly geometry = new THREE.BufferGeometry();
  private readonly positions: Float32Array;
  private readonly uvs: Float32Array;
  private readonly colors: Float32Array;
  private readonly slots = new Map<BatchSpriteSpec, number>();
  private freeHead = -1;
  private used = 0;

  constructor(readonly capacity = DEFAULT_BATCH_CAPACITY) {
    this.positions = new Float32Array(capacity * VERTICES * 3);
    this.uvs = new Float32Array(capacity * VERTICES * 2);
    this.colors = new Float32Array(capacity * VERTICES * 4);
    const indices = new Uint32Array(capacity * 12);
    for (let s = 0; s < capacity; s++)
      indices.set(
        SPRITE_INDICES.map((k) => k + s * VERTICES),
        s * 12,
      );
    for (const [name, array, size] of [
      ['position', this.positions, 3],
      ['uv', this.uvs, 2],
      ['colorMult', this.colors, 4],
    ] as const) {
      const attribute = new THREE.BufferAttribute(array, size);
      attribute.setUsage(THREE.DynamicDrawUsage);
      this.geometry.setAttribute(name, attribute);
    }
    this.geometry.setIndex(new THREE.BufferAttribute(indices, 1));
    this.geometry.setDrawRange(0, 0);
  }

  get size(): number {
    return this.slots.size;
  }
  get usedSlots(): number {
    return this.used;
  }
  isFull(): boolean {
    return this.freeHead < 0 && this.used >= this.capacity;
  }
  has(spec: BatchSpriteSpec): boolean {
    return this.slots.has(spec);
  }
  slotOf(spec: BatchSpriteSpec): number | undefined {
    return this.slots.get(spec);
  }

  add(spec: BatchSpriteSpec): number {
    if (this.slots.has(spec)) return this.slots.get(spec)!;
    if (this.isFull()) throw new Error(BATCH_FULL);
    let slot: number;
    if (this.freeHead >= 0) {
      slot = this.freeHead;
      this.freeHead = this.positions[slot * VERTICES * 3]!;
    } else {
      slot = this.used++;
      this.geometry.setDrawRange(0, this.used * 12);
    }
    this.slots.set(spec, slot);
    this.write(spec, slot);
    return slot;
  }

  remove(spec: BatchSpriteSpec): void {
    const slot = this.slots.get(spec);
    if (slot === undefined) return;
    this.slots.delete(spec);
    for (let v = 0; v < VERTICES; v++) this.colors[(slot * VERTICES + v) * 4 + 3] = 0;
    this.positions[slot * VERTICES * 3] = this.freeHead;
    this.freeHead = slot;
    this.touch();
  }

  // Rewrites a sprite whose frame, position or light changed.
  update(spec: BatchSpriteSpec): void {
    const slot = this.slots.get(spec);
    if (slot !== undefined) this.write(spec, slot);
  }

  // Gives the sprites slots 0 .. n - 1 in this order (back to front) and
  // forgets the free list.
  rewriteInOrder(specs: BatchSpriteSpec[]): void {
    this.slots.clear();
    this.freeHead = -1;
    specs.forEach((spec, slot) => {
      this.slots.set(spec, slot);
      this.write(spec, slot);
    });
    for (let s = specs.length; s < this.used; s++)
      for (let v = 0; v < VERTICES; v++) this.colors[(s * VERTICES + v) * 4 + 3] = 0;
    this.used = specs.length;
    this.geometry.setDrawRange(0, this.used * 12);
    this.touch();
  }

  dispose(): void {
    this.geometry.dispose();
  }

  private write(spec: BatchSpriteSpec, slot: number): void {
    const { positions, uvs } = spec.geometry;
    const p = spec.position;
    for (let v = 0; v < VERTICES; v++) {
      const at = slot * VERTICES + v;
      this.positions.set([positions[v * 3]! + p.x, positions[v * 3 + 1]! + p.y, positions[v * 3 + 2]! + p.z], at * 3);
      this.uvs.set([uvs[v * 2]!, uvs[v * 2 + 1]!], at * 2);
      this.colors.set([...spec.light, spec.opacity ?? 1], at * 4);
    }
    this.touch();
  }

  private touch(): void {
    for (const name of ['position', 'uv', 'colorMult']) this.geometry.getAttribute(name).needsUpdate = true;
  }
}

// Back to front for sprites drawn without depth.
export function compareBatchSprites(a: BatchSpriteSpec, b: BatchSpriteSpec): number {
  const ax = a.position.x;
  const az = a.position.z;
  const bx = b.position.x;
  const bz = b.position.z;
  return ax + az - (bx + bz) || ax - az - (bx - bz) || a.frame - b.frame;
}

export const RESORT_INTERVAL_MS = 1000;

// Re-sorting after changes, at most once a second.
export class BatchResorter {
  private pending = false;
  private last = Number.NEGATIVE_INFINITY;

  constructor(private readonly resort: () => void) {}

  markChanged(): void {
    this.pending = true;
  }

  // Called every frame; true when it re-sorted.
  update(time: number): boolean {
    if (!this.pending || time - this.last < RESORT_INTERVAL_MS) return false;
    this.pending = false;
    this.last = time;
    this.resort();
    return true;
  }
}
