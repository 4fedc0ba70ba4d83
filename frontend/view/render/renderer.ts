// The renderer: one canvas, one drawing context, and an ordered stack of
// scenes drawn into it every frame (the world scene, then the UI scene in a
// match; only the UI scene in the menus). Drawing stops while the context is
// lost and resumes on a context created anew when it is restored; the
// simulation is not affected.
import * as THREE from 'three';
import type { Rect } from './camera';

export class RendererError extends Error {
  override name = 'RendererError';
}

export const RENDERER_INIT_FAILED = 'Failed to initialize WebGL renderer';

export interface RenderScene {
  scene: THREE.Scene;
  camera: THREE.Camera;
  viewport: Rect;
  create3DObject(): void;
  update(time: number, ...rest: unknown[]): void;
}

export interface FrameStats {
  dom: HTMLElement;
  begin(): void;
  end(): void;
}

type FrameListener = (time: number) => void;

export function clampPixelRatio(viewportScale: number, devicePixelRatio: number): number {
  return Math.min(3, Math.max(0.5, viewportScale * devicePixelRatio));
}

export class Renderer {
  // The pixel ratio every camera placement rounds to (one renderer a page).
  static activePixelRatio = 1;

  private gl: THREE.WebGLRenderer | undefined;
  private canvas: HTMLCanvasElement | undefined;
  private readonly scenes: RenderScene[] = [];
  private readonly listeners = new Set<FrameListener>();
  private readonly cleanups: (() => void)[] = [];
  private pixelRatio = 1;
  isContextLost = false;
  stats: FrameStats | undefined;

  constructor(
    private width: number,
    private height: number,
  ) {}

  init(parent: HTMLElement): void {
    const canvas = parent.ownerDocument.createElement('canvas');
    this.canvas = canvas;
    this.gl = this.createContext(canvas);
    parent.append(canvas);
    const listen = <K extends keyof HTMLElementEventMap>(type: K, fn: (e: HTMLElementEventMap[K]) => void) => {
      canvas.addEventListener(type, fn as EventListener, { passive: false });
      this.cleanups.push(() => canvas.removeEventListener(type, fn as EventListener));
    };
    listen('contextmenu', (e) => e.preventDefault());
    listen('mousedown', (e) => e.preventDefault());
    listen('wheel', (e) => e.stopPropagation());
    listen('webglcontextlost' as keyof HTMLElementEventMap, (e) => {
      e.preventDefault();
      this.isContextLost = true;
    });
    listen('webglcontextrestored' as keyof HTMLElementEventMap, () => this.restoreContext());
  }

  private createContext(canvas: HTMLCanvasElement): THREE.WebGLRenderer {
    let gl: THREE.WebGLRenderer;
    try {
      gl = new THREE.WebGLRenderer({
        canvas,
        preserveDrawingBuffer: false,
        stencil: false,
        powerPreference: 'high-performance',
      });
    } catch (error) {
      throw new RendererError(RENDERER_INIT_FAILED, { cause: error });
    }
    gl.autoClear = false;
    // Counted over every scene of a frame, reset in render().
    gl.info.autoReset = false;
    gl.shadowMap.enabled = true;
    gl.localClippingEnabled = true;
    gl.toneMapping = THREE.NoToneMapping;
    gl.outputColorSpace = THREE.SRGBColorSpace;
    gl.setPixelRatio(this.pixelRatio);
    gl.setSize(this.width, this.height, true);
    return gl;
  }

  private restoreContext(): void {
    const canvas = this.canvas;
    if (!canvas) return;
    for (const hook of Renderer.restoreHooks) hook();
    this.gl?.dispose();
    this.gl = this.createContext(canvas);
    this.isContextLost = false;
  }

  // Called before a new context is created: atlases re-upload their pixels.
  static readonly restoreHooks = new Set<() => void>();

  getCanvas(): HTMLCanvasElement | undefined {
    return this.canvas;
  }
  getContext(): THREE.WebGLRenderer | undefined {
    return this.gl;
  }

  setSize(width: number, height: number): void {
    this.width = width;
    this.height = height;
    this.gl?.setSize(width, height, true);
  }

  setPixelRatio(ratio: number): void {
    this.pixelRatio = ratio;
    Renderer.activePixelRatio = ratio;
    this.gl?.setPixelRatio(ratio);
  }

  addScene(scene: RenderScene): void {
    if (this.scenes.includes(scene)) return;
    scene.create3DObject();
    this.scenes.push(scene);
  }
  removeScene(scene: RenderScene): void {
    const i = this.scenes.indexOf(scene);
    if (i >= 0) this.scenes.splice(i, 1);
  }
  getScenes(): RenderScene[] {
    return [...this.scenes];
  }

  onFrame(listener: FrameListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  update(time: number, ...rest: unknown[]): void {
    for (const scene of [...this.scenes]) scene.update(time, ...rest);
    for (const l of [...this.listeners]) l(time);
  }

  render(): void {
    const gl = this.gl;
    if (!gl || this.isContextLost) return;
    gl.info.reset();
    gl.setScissorTest(false);
    gl.setViewport(0, 0, this.width, this.height);
    gl.clear();
    for (const s of this.scenes) {
      gl.clearDepth();
      const v = s.viewport;
      gl.setViewport(v.x, this.height - v.y - v.height, v.width, v.height);
      gl.render(s.scene, s.camera);
    }
  }

  // Draw calls of the last rendered frame (all scenes).
  drawCalls(): number {
    return this.gl?.info.render.calls ?? 0;
  }

  supportsInstancing(): boolean {
    return this.gl?.capabilities.isWebGL2 ?? false;
  }

  flush(): void {
    this.gl?.renderLists.dispose();
  }

  dispose(): void {
    for (const c of this.cleanups.splice(0)) c();
    this.scenes.length = 0;
    this.listeners.clear();
    this.gl?.dispose();
    this.gl = undefined;
    this.canvas?.remove();
    this.canvas = undefined;
  }
}
