// MapRenderable: the map itself in the world scene, one node named "map"
// holding, in this order, the tile layer, a debug layer, the ground shadow
// surface, the shroud layer (only with a local player's shroud), the
// map-bounds outline (debug) and the three object layers (terrain objects,
// overlays, smudges). Scene nodes are built on the first update.
import * as THREE from 'three';
import { MapTileLayer, createGroundShadowSurface } from './map_tile_layer';
import type { Lighting, LitTile } from './lighting';
import type { TerrainData } from './terrain_data';
import type { Renderable } from '../render/renderable_container';

export class MapRenderable implements Renderable {
  private root: THREE.Group | undefined;
  tileLayer: MapTileLayer | undefined;
  readonly terrainLayer = new THREE.Group();
  readonly overlayLayer = new THREE.Group();
  readonly smudgeLayer = new THREE.Group();
  private readonly unsubscribe: () => void;

  constructor(
    private readonly terrain: TerrainData,
    private readonly lighting: Lighting,
    private readonly debugWireframes = false,
  ) {
    this.unsubscribe = lighting.onChange((tiles) => this.updateLighting(tiles));
  }

  create3DObject(): void {
    if (this.root) return;
    const root = new THREE.Group();
    root.name = 'map';
    this.tileLayer = new MapTileLayer(this.terrain, this.lighting);
    const debug = new THREE.Group();
    debug.name = 'map_debug_layer';
    debug.visible = this.debugWireframes;
    const bounds = new THREE.Group();
    bounds.name = 'map_bounds';
    bounds.visible = this.debugWireframes;
    this.terrainLayer.name = 'map_terrain_layer';
    this.overlayLayer.name = 'map_overlay_layer';
    this.smudgeLayer.name = 'map_smudge_layer';
    root.add(this.tileLayer.mesh, debug, createGroundShadowSurface(this.terrain), bounds);
    root.add(this.terrainLayer, this.overlayLayer, this.smudgeLayer);
    this.root = root;
  }

  get3DObject(): THREE.Object3D | undefined {
    return this.root;
  }

  update(): void {}

  updateLighting(tiles: LitTile[] | undefined): void {
    this.tileLayer?.updateLighting(tiles);
  }

  dispose(): void {
    this.unsubscribe();
    this.tileLayer?.dispose();
    this.root?.traverse((node) => {
      if (node instanceof THREE.Mesh && node !== this.tileLayer?.mesh) {
        node.geometry.dispose();
        (node.material as THREE.Material).dispose();
      }
    });
  }
}
