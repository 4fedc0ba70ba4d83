// The UI scene: an orthographic camera in pixel space (y pointing down) for
// the HUD and the menus, drawn over the world scene; `menuViewport` is the
// 800 x 600 area the menus are centred in.
import * as THREE from 'three';
import type { Rect } from './camera';
import { RenderableContainer } from './renderable_container';

export const MENU_SIZE = { width: 800, height: 600 };

export function menuViewport(viewport: Rect): Rect {
  return {
    x: Math.max(0, (viewport.width - MENU_SIZE.width) / 2),
    y: Math.max(0, (viewport.height - MENU_SIZE.height) / 2),
    width: MENU_SIZE.width,
    height: MENU_SIZE.height,
  };
}

export function createUiCamera(viewport: Rect): THREE.OrthographicCamera {
  const aspect = viewport.width / viewport.height;
  const h = viewport.height / 2;
  const camera = new THREE.OrthographicCamera(-h * aspect, h * aspect, h, -h, -1000, 1000);
  camera.rotation.x = Math.PI;
  camera.position.set(-viewport.x + viewport.width / 2, -viewport.y + viewport.height / 2, -1000);
  camera.updateProjectionMatrix();
  camera.updateMatrixWorld(true);
  return camera;
}

export class UiScene extends RenderableContainer {
  readonly scene = new THREE.Scene();
  camera: THREE.OrthographicCamera;
  menuViewport: Rect;

  constructor(public viewport: Rect) {
    super();
    this.set3DObject(this.scene);
    this.camera = createUiCamera(viewport);
    this.menuViewport = menuViewport(viewport);
  }

  updateViewport(viewport: Rect): void {
    this.viewport = { ...viewport };
    this.camera = createUiCamera(viewport);
    this.menuViewport = menuViewport(viewport);
  }
}
