// The shroud's pictures: which of the 47 frames of the shroud sprite a cell
// shows, from which of its eight neighbours are unexplored, and the grid of
// frames the shroud layer keeps up to date from the shroud's change events.
//
// Shroud cells are addressed in shroud coordinates (sx, sy), which fold the
// height into the position; positions outside the grid read as unexplored.

export enum ShroudType {
  Unexplored = 0,
  TemporaryReveal = 1,
  Explored = 2,
}

export const SHROUD_SOLID_FRAME = 15;
export const SHROUD_CLEAR_FRAME = 0;

export interface ShroudGrid {
  width: number;
  height: number;
  // The cell's byte: shroud type in the low 3 bits, flags above.
  get(sx: number, sy: number): number;
}

export type ShroudChange =
  | { type: 'incremental'; cells: { sx: number; sy: number }[] }
  | { type: 'full' }
  | { type: 'clear' }
  | { type: 'cover' };

const CORNER_ALONE: Record<number, number> = {
  1: 32,
  4: 33,
  8: 34,
  2: 35,
  5: 36,
  12: 37,
  10: 38,
  3: 39,
  13: 40,
  14: 41,
  11: 42,
  7: 43,
  9: 44,
  6: 45,
  15: 46,
};

// Corner bits already covered by each edge mask 0..15.
const IMPLIED_CORNERS = [0, 5, 12, 13, 10, 15, 14, 15, 3, 7, 15, 15, 11, 15, 15, 15];

// Remaining corners + 16 x edges.
const CORNER_WITH_EDGES: Record<number, number> = {
  24: 16,
  34: 17,
  50: 18,
  65: 19,
  97: 20,
  132: 21,
  152: 22,
  196: 23,
  18: 24,
  33: 25,
  68: 26,
  136: 27,
  26: 28,
  35: 29,
  69: 30,
  140: 31,
};

function unexplored(grid: ShroudGrid, sx: number, sy: number): boolean {
  if (sx < 0 || sy < 0 || sx >= grid.width || sy >= grid.height) return true;
  return (grid.get(sx, sy) & 7) === ShroudType.Unexplored;
}

export function shroudFrame(grid: ShroudGrid, sx: number, sy: number): number {
  if (unexplored(grid, sx, sy)) return SHROUD_SOLID_FRAME;
  const at = (dx: number, dy: number) => unexplored(grid, sx + dx, sy + dy);
  const edges = (at(0, -1) ? 1 : 0) | (at(1, 0) ? 2 : 0) | (at(0, 1) ? 4 : 0) | (at(-1, 0) ? 8 : 0);
  const corners = (at(-1, -1) ? 1 : 0) | (at(-1, 1) ? 2 : 0) | (at(1, -1) ? 4 : 0) | (at(1, 1) ? 8 : 0);
  if (!corners) return edges;
  if (!edges) return CORNER_ALONE[corners]!;
  const remaining = corners & ~IMPLIED_CORNERS[edges]!;
  if (!remaining) return edges;
  const frame = CORNER_WITH_EDGES[remaining + 16 * edges];
  if (frame === undefined)
    throw new Error(`Missing mapped corner frame number for cornerValue ${remaining} and edgeValue ${edges}`);
  return frame;
}

// The frame of every shroud cell, kept current from change events. `apply`
// returns the cells whose frame it (re)computed, for the layer to patch.
export class ShroudFrames {
  readonly frames: Uint8Array;

  constructor(private readonly grid: ShroudGrid) {
    this.frames = new Uint8Array(grid.width * grid.height);
    this.apply({ type: 'full' });
  }

  frameAt(sx: number, sy: number): number {
    return this.frames[sy * this.grid.width + sx]!;
  }

  apply(change: ShroudChange): number[] | undefined {
    const { width, height } = this.grid;
    switch (change.type) {
      case 'clear':
        this.frames.fill(SHROUD_CLEAR_FRAME);
        return undefined;
      case 'cover':
        this.frames.fill(SHROUD_SOLID_FRAME);
        return undefined;
      case 'full':
        for (let sy = 0; sy < height; sy++)
          for (let sx = 0; sx < width; sx++) this.frames[sy * width + sx] = shroudFrame(this.grid, sx, sy);
        return undefined;
      case 'incremental': {
        const touched = new Set<number>();
        for (const { sx, sy } of change.cells)
          for (let dy = -1; dy <= 1; dy++)
            for (let dx = -1; dx <= 1; dx++) {
              const x = sx + dx;
              const y = sy + dy;
              if (x >= 0 && y >= 0 && x < width && y < height) touched.add(y * width + x);
            }
        const cells = [...touched].sort((a, b) => a - b);
        for (const i of cells) this.frames[i] = shroudFrame(this.grid, i % width, Math.floor(i / width));
        return cells;
      }
    }
  }
}

// Shroud coordinates of a map cell at height z, for a map whose highest cell
// is `maxHeight` (the padding folds heights into the grid).
export function shroudPadding(maxHeight: number): number {
  return (maxHeight + (maxHeight % 2)) / 2;
}
export function toShroudCoords(rx: number, ry: number, z: number, padding: number): { sx: number; sy: number } {
  const r = z + (z % 2);
  return { sx: rx - r / 2 + padding, sy: ry - r / 2 + padding };
}
export function fromShroudCoords(sx: number, sy: number, z: number, padding: number): { rx: number; ry: number } {
  return { rx: sx + Math.ceil(z / 2) - padding, ry: sy + Math.ceil(z / 2) - padding };
}
