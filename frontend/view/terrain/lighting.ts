// Lighting: the light model every drawn thing consults. A light multiplier
// is an RGB triple: a tint (the map's red, green, blue when the type
// includes it or the record forces it, plus the cell's coloured tile
// lights) times an intensity (the map's ambient minus its ground term, plus
// the per-level brightening and the tile lights when the type includes
// them). Lighting types are ordered: each includes the terms of the lower.
//
// The effective record is the lighting director's override while an effect
// plays, else the map's own (base) record; `onChange` carries the changed
// cells, or nothing when everything changed.

export enum LightingType {
  None = 0,
  Global = 1,
  Level = 2,
  Ambient = 3,
  Full = 4,
  Default = 5,
}

export interface MapLighting {
  level: number;
  ambient: number;
  red: number;
  green: number;
  blue: number;
  ground: number;
  forceTint: boolean;
}

export const DEFAULT_MAP_LIGHTING: MapLighting = {
  level: 0.032,
  ambient: 1,
  red: 1,
  green: 1,
  blue: 1,
  ground: 0,
  forceTint: false,
};

export interface TileLight {
  red: number;
  green: number;
  blue: number;
  intensity: number;
}

export interface LitTile {
  rx: number;
  ry: number;
  z: number;
}

export type Rgb = [number, number, number];
type ChangeListener = (tiles: LitTile[] | undefined) => void;

const key = (t: LitTile) => `${t.rx}_${t.ry}`;

export class Lighting {
  private baseAmbient: MapLighting;
  private ambientOverride: MapLighting | undefined;
  private readonly tileLights = new Map<string, Set<TileLight>>();
  private readonly listeners = new Set<ChangeListener>();

  constructor(base: MapLighting = DEFAULT_MAP_LIGHTING) {
    this.baseAmbient = { ...base };
  }

  get mapLighting(): MapLighting {
    return this.ambientOverride ?? this.baseAmbient;
  }

  compute(type: LightingType, tile: LitTile, extraHeight = 0): Rgb {
    if (type === LightingType.None) return [1, 1, 1];
    const L = this.mapLighting;
    const intensity = Math.max(
      0,
      L.ambient - L.ground + this.computeLevel(type, tile.z + extraHeight) + this.computeTileLightIntensity(tile, type),
    );
    const tint = this.computeTileTint(tile, type);
    return [tint[0] * intensity, tint[1] * intensity, tint[2] * intensity];
  }

  // The same multiplier without the map's ambient term.
  computeNoAmbient(type: LightingType, tile: LitTile, extraHeight = 0): Rgb {
    if (type === LightingType.None) return [1, 1, 1];
    const intensity = Math.max(
      0,
      this.computeLevel(type, tile.z + extraHeight) + this.computeTileLightIntensity(tile, type),
    );
    const tint = this.computeTileTint(tile, type);
    return [tint[0] * intensity, tint[1] * intensity, tint[2] * intensity];
  }

  computeLevel(type: LightingType, z: number): number {
    return type >= LightingType.Level ? this.mapLighting.level * z : 0;
  }

  computeTint(type: LightingType): Rgb {
    const L = this.mapLighting;
    return type >= LightingType.Full || L.forceTint ? [L.red, L.green, L.blue] : [1, 1, 1];
  }

  computeTileTint(tile: LitTile, type: LightingType): Rgb {
    const tint = this.computeTint(type);
    if (type >= LightingType.Full) {
      for (const light of this.tileLights.get(key(tile)) ?? []) {
        tint[0] += light.red;
        tint[1] += light.green;
        tint[2] += light.blue;
      }
    }
    return [Math.max(0, tint[0]), Math.max(0, tint[1]), Math.max(0, tint[2])];
  }

  computeTileLightIntensity(tile: LitTile, type: LightingType): number {
    if (type < LightingType.Ambient) return 0;
    let sum = 0;
    for (const light of this.tileLights.get(key(tile)) ?? []) sum += light.intensity;
    return sum;
  }

  getAmbientIntensity(): number {
    return this.mapLighting.ambient - this.mapLighting.ground;
  }
  getAmbient(): MapLighting {
    return { ...this.mapLighting };
  }
  getBaseAmbient(): MapLighting {
    return { ...this.baseAmbient };
  }

  // The map's own record changed (triggers): everything is re-lit.
  setBaseAmbient(record: MapLighting): void {
    this.baseAmbient = { ...record };
    this.emit(undefined);
  }

  addTileLight(tile: LitTile, light: TileLight): void {
    let lights = this.tileLights.get(key(tile));
    if (!lights) this.tileLights.set(key(tile), (lights = new Set()));
    lights.add(light);
  }

  removeTileLight(tile: LitTile, light: TileLight): void {
    const lights = this.tileLights.get(key(tile));
    if (!lights) return;
    lights.delete(light);
    if (!lights.size) this.tileLights.delete(key(tile));
  }

  forceUpdate(tiles: LitTile[] | undefined): void {
    this.emit(tiles);
  }

  applyAmbientOverride(record: MapLighting | undefined): void {
    this.ambientOverride = record ? { ...record } : undefined;
    this.emit(undefined);
  }

  onChange(listener: ChangeListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private emit(tiles: LitTile[] | undefined): void {
    for (const l of [...this.listeners]) l(tiles);
  }
}

// The lights a building casts on the ground around it: linearly falling
// with distance, out to lightVisibility / 256 cells (exclusive).
export interface BuildingLightRules {
  lightVisibility: number;
  lightIntensity: number;
  lightRedTint: number;
  lightGreenTint: number;
  lightBlueTint: number;
}

export function buildingTileLights(
  rules: BuildingLightRules,
  centre: { rx: number; ry: number },
  tileExists: (rx: number, ry: number) => LitTile | undefined,
): { tile: LitTile; light: TileLight }[] {
  if (!rules.lightVisibility || Math.abs(rules.lightIntensity) < 0.001) return [];
  const radius = rules.lightVisibility / 256;
  const reach = Math.ceil(radius);
  const out: { tile: LitTile; light: TileLight }[] = [];
  for (let dy = -reach; dy <= reach; dy++)
    for (let dx = -reach; dx <= reach; dx++) {
      const s = Math.sqrt(dx * dx + dy * dy);
      if (s >= radius) continue;
      const tile = tileExists(centre.rx + dx, centre.ry + dy);
      if (!tile) continue;
      const c = (rules.lightVisibility - 256 * s) / rules.lightVisibility;
      out.push({
        tile,
        light: {
          red: c * rules.lightRedTint,
          green: c * rules.lightGreenTint,
          blue: c * rules.lightBlueTint,
          intensity: c * rules.lightIntensity,
        },
      });
    }
  return out;
}
