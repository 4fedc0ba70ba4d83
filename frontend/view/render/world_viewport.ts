// Where a world point lands on screen, and how far it is from the viewport
// or a screen box: used to decide what is on screen (sounds, selection by
// box, the owned objects in view).
import * as THREE from 'three';
import { IsoCoords } from './coords';
import type { Point2, Point3 } from './coords';
import type { Rect } from './camera';

export interface ScreenBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface WorldViewportView {
  camera?: THREE.Camera;
  viewport: Rect;
  pan: Point2;
}

const scratch = new THREE.Vector3();

export class WorldViewportHelper {
  constructor(private readonly view: () => WorldViewportView) {}

  worldToScreen(v: Point3): Point2 {
    const { camera, viewport } = this.view();
    if (camera) {
      scratch.set(v.x, v.y, v.z).project(camera);
      if (Number.isFinite(scratch.x) && Number.isFinite(scratch.y))
        return {
          x: viewport.x + ((scratch.x + 1) / 2) * viewport.width,
          y: viewport.y + ((1 - scratch.y) / 2) * viewport.height,
        };
    }
    // Without a camera: the iso-screen position relative to the pan origin and the pan.
    const s = IsoCoords.vecWorldToScreen(v);
    const o = IsoCoords.worldToScreen(0, 0);
    const { pan } = this.view();
    return {
      x: s.x - o.x - pan.x + viewport.x + viewport.width / 2,
      y: s.y - o.y - pan.y + viewport.y + viewport.height / 2,
    };
  }

  distanceToScreenBox(v: Point3, box: ScreenBox): number {
    return distanceToBox(this.worldToScreen(v), box.x, box.y, box.x + box.width, box.y + box.height);
  }

  distanceToViewport(v: Point3): number {
    const r = this.view().viewport;
    return distanceToBox(this.worldToScreen(v), r.x, r.y, r.x + r.width - 1, r.y + r.height - 1);
  }

  intersectsScreenBox(v: Point3, box: ScreenBox): boolean {
    return this.distanceToScreenBox(v, box) === 0;
  }

  distanceToViewportCenter(v: Point3): Point2 {
    const p = this.worldToScreen(v);
    const r = this.view().viewport;
    return { x: p.x - (r.x + r.width / 2), y: p.y - (r.y + r.height / 2) };
  }
}

function distanceToBox(p: Point2, left: number, top: number, right: number, bottom: number): number {
  const dx = Math.max(left - p.x, 0, p.x - right);
  const dy = Math.max(top - p.y, 0, p.y - bottom);
  return Math.hypot(dx, dy);
}
