// The world camera: an orthographic camera whose angles reproduce the game's
// 2:1 isometric view exactly (yaw pi/4, pitch -pi/6, Euler order Y-X-Z), so
// that camera-facing sprites line up with the terrain pixel for pixel, with
// its pan (iso-screen pixels from the pan origin, clamped to limits unless
// the free camera is on) and zoom (between a floor and MAX_ZOOM).
import * as THREE from 'three';
import { ISO_WORLD_SCALE } from './coords';
import type { Point2 } from './coords';

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

// A runtime switch read on every use (the developer free camera).
export interface BoxedFlag {
  value: boolean;
}

export const CAMERA_DISTANCE = 16000 * ISO_WORLD_SCALE;

export class CameraPan {
  private pan: Point2 = { x: 0, y: 0 };
  private panLimits: Rect | undefined;

  constructor(private readonly freeCamera: BoxedFlag = { value: false }) {}

  setPan(p: Point2): void {
    const limits = this.panLimits;
    if (!limits || this.freeCamera.value) {
      this.pan = { x: p.x, y: p.y };
      return;
    }
    // An empty range (upper end below the lower) resolves to its upper end.
    const clamp = (v: number, low: number, extent: number) => Math.min(Math.max(v, low), low + extent);
    this.pan = { x: clamp(p.x, limits.x, limits.width), y: clamp(p.y, limits.y, limits.height) };
  }
  getPan(): Point2 {
    return { ...this.pan };
  }
  setPanLimits(limits: Rect | undefined): void {
    this.panLimits = limits ? { ...limits } : undefined;
    this.setPan(this.pan);
  }
  getPanLimits(): Rect | undefined {
    return this.panLimits ? { ...this.panLimits } : undefined;
  }
}

export const MAX_ZOOM = 2;
const ZOOM_FLOOR = 0.1;

export class CameraZoom {
  private zoom = 1;
  private minZoom = 1;
  private readonly listeners = new Set<(zoom: number) => void>();

  constructor(private readonly freeCamera: BoxedFlag = { value: false }) {}

  getZoom(): number {
    return this.zoom;
  }
  getMinZoom(): number {
    return this.minZoom;
  }
  // A value that is not a number is ignored: once stored it would stick,
  // since every later clamp of NaN is NaN again.
  setMinZoom(value: number): void {
    if (Number.isNaN(value)) return;
    this.minZoom = Math.min(1, Math.max(ZOOM_FLOOR, value));
    if (this.zoom < this.minZoom) this.setZoom(this.minZoom);
  }
  setZoom(value: number): void {
    if (Number.isNaN(value)) return;
    const next = this.freeCamera.value
      ? Math.max(ZOOM_FLOOR, value)
      : Math.min(MAX_ZOOM, Math.max(this.minZoom, value));
    if (next === this.zoom) return;
    this.zoom = next;
    for (const listener of [...this.listeners]) listener(next);
  }
  applyStep(delta: number): void {
    this.setZoom(this.zoom + delta);
  }
  reset(): void {
    this.minZoom = 1;
    this.setZoom(1);
  }
  onChange(listener: (zoom: number) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}

export interface CameraParams {
  left: number;
  right: number;
  top: number;
  bottom: number;
  near: number;
  far: number;
}

export function getCameraParams(viewport: Pick<Rect, 'width' | 'height'>): CameraParams {
  const d = (viewport.height / 2) * Math.cos(Math.PI / 4) * ISO_WORLD_SCALE;
  const aspect = viewport.width / viewport.height;
  return { left: -d * aspect, right: d * aspect, top: d, bottom: -d, near: 0, far: CAMERA_DISTANCE };
}

export function createCamera(viewport: Pick<Rect, 'width' | 'height'>): THREE.OrthographicCamera {
  const p = getCameraParams(viewport);
  const camera = new THREE.OrthographicCamera(p.left, p.right, p.top, p.bottom, p.near, p.far);
  camera.rotation.order = 'YXZ';
  camera.rotation.y = Math.PI / 4;
  camera.rotation.x = -Math.PI / 6;
  camera.userData.lineResolution = new THREE.Vector2(viewport.width, viewport.height);
  camera.updateProjectionMatrix();
  camera.updateMatrixWorld(true);
  return camera;
}

export function resizeCamera(camera: THREE.OrthographicCamera, viewport: Pick<Rect, 'width' | 'height'>): void {
  const p = getCameraParams(viewport);
  camera.left = p.left;
  camera.right = p.right;
  camera.top = p.top;
  camera.bottom = p.bottom;
  (camera.userData.lineResolution as THREE.Vector2 | undefined)?.set(viewport.width, viewport.height);
  camera.updateProjectionMatrix();
}

const scratchRight = new THREE.Vector3();
const scratchUp = new THREE.Vector3();
const scratchBack = new THREE.Vector3();

// Places the camera so that it centres on the world point whose iso-screen
// position is the pan origin + pan, moving in whole device pixels.
export function placeCamera(
  camera: THREE.OrthographicCamera,
  viewport: Pick<Rect, 'width' | 'height'>,
  pan: Point2,
  zoom: number,
  pixelRatio: number,
): void {
  const k = zoom * pixelRatio;
  const px = Math.round(pan.x * k) / k;
  const py = Math.round(pan.y * k) / k;
  camera.position.set(0, 0, 0);
  camera.updateMatrix();
  scratchRight.setFromMatrixColumn(camera.matrix, 0);
  scratchUp.setFromMatrixColumn(camera.matrix, 1);
  scratchBack.setFromMatrixColumn(camera.matrix, 2);
  camera.position.addScaledVector(scratchBack, CAMERA_DISTANCE);
  camera.position.addScaledVector(scratchRight, (px * (camera.right - camera.left)) / viewport.width);
  camera.position.addScaledVector(scratchUp, (-py * (camera.top - camera.bottom)) / viewport.height);
  camera.zoom = zoom;
  camera.updateProjectionMatrix();
  camera.updateMatrixWorld(true);
}

// Mouse-wheel zoom on the canvas: a step out for a positive vertical delta, else in.
export class CameraZoomControls {
  private readonly onWheel = (e: WheelEvent) => {
    e.preventDefault();
    this.cameraZoom.applyStep(e.deltaY > 0 ? -0.1 : 0.1);
  };

  constructor(
    private readonly target: HTMLElement,
    private readonly cameraZoom: CameraZoom,
  ) {
    target.addEventListener('wheel', this.onWheel, { passive: false });
  }

  dispose(): void {
    this.target.removeEventListener('wheel', this.onWheel);
  }
}
