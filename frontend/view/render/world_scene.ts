// WorldScene: the match's 3-D scene, drawn with the orthographic world
// camera. It owns the camera, its pan and zoom, the ambient and directional
// lights (with the snapped shadow camera) and the renderables of the world.
//
// Frame update order: child renderables, onBeforeCameraUpdate, the camera
// (only when pan or zoom changed), onCameraUpdate, then the world matrices
// of the whole scene once (automatic per-node updates are off).
import * as THREE from 'three';
import { CameraPan, CameraZoom, createCamera, placeCamera, resizeCamera } from './camera';
import type { BoxedFlag, Rect } from './camera';
import type { Point2 } from './coords';
import { ISO_WORLD_SCALE } from './coords';
import { RenderableContainer } from './renderable_container';
import { Renderer } from './renderer';

export enum ShadowQuality {
  Off = 0,
  Low = 1,
  Medium = 2,
  High = 3,
}

export interface ShadowQualitySetting {
  value: ShadowQuality;
  onChange?(listener: (value: ShadowQuality) => void): () => void;
}

// The light sits at this offset from its focus point: about 44 degrees up.
export const LIGHT_OFFSET = new THREE.Vector3(-87.012, 204.338, 195.409);

export function shadowMapSize(quality: ShadowQuality, coarsePointer: boolean): number {
  const factor = { [ShadowQuality.Low]: 2, [ShadowQuality.Medium]: 4, [ShadowQuality.High]: 8 }[quality as 1 | 2 | 3];
  if (factor === undefined) throw new Error(`Unsupported shadow quality "${quality}"`);
  return Math.min(1024 * factor, coarsePointer ? 1024 : 8192);
}

// The effective map lighting record (the lighting model's ambient).
export interface SceneLighting {
  ambient: number;
  red: number;
  green: number;
  blue: number;
  forceTint: boolean;
}

type SceneListener = (scene: WorldScene, time: number) => void;

export class WorldScene extends RenderableContainer {
  readonly scene = new THREE.Scene();
  readonly camera: THREE.OrthographicCamera;
  readonly cameraPan: CameraPan;
  readonly cameraZoom: CameraZoom;
  readonly ambientLight = new THREE.AmbientLight(0xffffff, 0.8);
  readonly directionalLight = new THREE.DirectionalLight(0xffffff, 1);
  viewport: Rect;
  private lightFocus = new THREE.Vector3();
  private appliedPan: Point2 | undefined;
  private appliedZoom: number | undefined;
  private shadowExtent = 0;
  private created = false;
  private unsubscribeShadow: (() => void) | undefined;
  private readonly before = new Set<SceneListener>();
  private readonly after = new Set<SceneListener>();
  private readonly lightBasis = new THREE.Matrix4();

  static factory(viewport: Rect, freeCamera: BoxedFlag, shadowQuality: ShadowQualitySetting): WorldScene {
    return new WorldScene(viewport, freeCamera, shadowQuality);
  }

  constructor(
    viewport: Rect,
    freeCamera: BoxedFlag,
    private readonly shadowQuality: ShadowQualitySetting,
    private readonly coarsePointer = false,
  ) {
    super();
    this.set3DObject(this.scene);
    this.viewport = { ...viewport };
    this.camera = createCamera(viewport);
    this.cameraPan = new CameraPan(freeCamera);
    this.cameraZoom = new CameraZoom(freeCamera);
    this.scene.matrixAutoUpdate = false;
    this.scene.matrixWorldAutoUpdate = false;
    this.lightBasis.lookAt(LIGHT_OFFSET, new THREE.Vector3(), new THREE.Vector3(0, 1, 0));
    this.create3DObject();
  }

  override create3DObject(): void {
    if (this.created) return;
    this.created = true;
    this.scene.position.set(-0.1 * ISO_WORLD_SCALE, 0, -0.1 * ISO_WORLD_SCALE);
    this.scene.updateMatrix();
    this.scene.add(new THREE.AxesHelper(256));
    this.scene.add(this.ambientLight);
    this.directionalLight.target.position.copy(this.lightFocus);
    this.directionalLight.position.copy(this.lightFocus).add(LIGHT_OFFSET);
    const shadow = this.directionalLight.shadow.camera;
    shadow.near = -4000 * ISO_WORLD_SCALE;
    shadow.far = 3000 * ISO_WORLD_SCALE;
    this.applyShadowQuality(this.shadowQuality.value);
    this.unsubscribeShadow = this.shadowQuality.onChange?.((q) => this.applyShadowQuality(q));
    this.scene.add(this.directionalLight, this.directionalLight.target, this.camera);
  }

  onBeforeCameraUpdate(listener: SceneListener): () => void {
    this.before.add(listener);
    return () => this.before.delete(listener);
  }
  onCameraUpdate(listener: SceneListener): () => void {
    this.after.add(listener);
    return () => this.after.delete(listener);
  }

  updateViewport(viewport: Rect): void {
    this.viewport = { ...viewport };
    resizeCamera(this.camera, viewport);
    this.appliedPan = undefined;
    this.updateShadowCamera();
  }

  setLightFocusPoint(x: number, z: number): void {
    this.lightFocus.set(x, 0, z);
    this.updateShadowCamera();
  }

  // Both lights take the ambient lighting type's tint: the record's colour
  // only when it forces its tint, else white.
  applyLighting(lighting: SceneLighting): void {
    const tint = lighting.forceTint
      ? new THREE.Color(lighting.red, lighting.green, lighting.blue)
      : new THREE.Color(1, 1, 1);
    this.ambientLight.color.copy(tint);
    this.directionalLight.color.copy(tint);
    this.ambientLight.intensity = lighting.ambient * 0.8;
    this.directionalLight.intensity = lighting.ambient;
  }

  override update(time: number): void {
    super.update(time);
    for (const l of [...this.before]) l(this, time);
    const pan = this.cameraPan.getPan();
    const zoom = this.cameraZoom.getZoom();
    if (!this.appliedPan || pan.x !== this.appliedPan.x || pan.y !== this.appliedPan.y || zoom !== this.appliedZoom) {
      placeCamera(this.camera, this.viewport, pan, zoom, Renderer.activePixelRatio);
      this.appliedPan = pan;
      this.appliedZoom = zoom;
      this.updateShadowCamera();
    }
    for (const l of [...this.after]) l(this, time);
    this.scene.updateMatrixWorld(true);
  }

  override dispose(): void {
    this.unsubscribeShadow?.();
    this.unsubscribeShadow = undefined;
    this.directionalLight.shadow.map?.dispose();
    this.scene.remove(this.directionalLight, this.directionalLight.target, this.ambientLight);
    super.dispose();
  }

  private applyShadowQuality(quality: ShadowQuality): void {
    if (quality === ShadowQuality.Off) {
      this.directionalLight.castShadow = false;
      return;
    }
    const size = shadowMapSize(quality, this.coarsePointer);
    const shadow = this.directionalLight.shadow;
    if (shadow.mapSize.x !== size) {
      shadow.map?.dispose();
      shadow.map = null;
      shadow.mapSize.set(size, size);
    }
    this.directionalLight.castShadow = true;
    this.updateShadowCamera();
  }

  // Centres the shadow frustum on where the camera looks, snapped to whole
  // shadow texels in the light's basis so that edges do not shimmer.
  private updateShadowCamera(): void {
    const c = this.camera;
    const width = (c.right - c.left) / c.zoom;
    const height = (c.top - c.bottom) / c.zoom;
    const e = Math.hypot(width, height) / 2 + 1600;
    const dir = new THREE.Vector3();
    c.getWorldDirection(dir);
    const centre = this.lightFocus.clone();
    if (Math.abs(dir.y) > 1e-9) {
      const t = -c.position.y / dir.y;
      centre.copy(c.position).addScaledVector(dir, t);
    }
    const right = new THREE.Vector3().setFromMatrixColumn(this.lightBasis, 0);
    const up = new THREE.Vector3().setFromMatrixColumn(this.lightBasis, 1);
    const forward = new THREE.Vector3().setFromMatrixColumn(this.lightBasis, 2);
    const texel = (2 * e) / this.directionalLight.shadow.mapSize.x;
    const r = Math.round(centre.dot(right) / texel) * texel;
    const u = Math.round(centre.dot(up) / texel) * texel;
    const f = centre.dot(forward);
    const target = right.multiplyScalar(r).add(up.multiplyScalar(u)).add(forward.multiplyScalar(f));
    this.directionalLight.target.position.copy(target);
    this.directionalLight.position.copy(target).add(LIGHT_OFFSET);
    if (e !== this.shadowExtent) {
      this.shadowExtent = e;
      const s = this.directionalLight.shadow.camera;
      s.left = -e;
      s.right = e;
      s.top = e;
      s.bottom = -e;
      s.updateProjectionMatrix();
    }
  }
}
