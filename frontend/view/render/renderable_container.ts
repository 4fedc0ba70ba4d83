// The base of everything drawn: a renderable wraps one scene-graph node and
// holds child renderables. Children added are queued and only get their
// node (create3DObject) and are attached when the queue is processed, at
// the start of the container's next update, so that building the scene
// never happens in the middle of another renderable's update.
import * as THREE from 'three';

export interface Renderable {
  create3DObject(): void;
  get3DObject(): THREE.Object3D | undefined;
  update(time: number, ...rest: unknown[]): void;
  dispose?(): void;
}

export const MISSING_OBJECT_MESSAGE = 'A THREE.Object3D must be passed in the constructor or using the setter.';

export class RenderableContainer implements Renderable {
  private readonly children = new Set<Renderable>();
  private readonly queue: Renderable[] = [];

  constructor(protected object3D?: THREE.Object3D) {}

  set3DObject(object: THREE.Object3D): void {
    this.object3D = object;
  }
  get3DObject(): THREE.Object3D | undefined {
    return this.object3D;
  }
  create3DObject(): void {}

  add(...renderables: Renderable[]): void {
    for (const r of renderables) if (!this.children.has(r) && !this.queue.includes(r)) this.queue.push(r);
  }

  remove(...renderables: Renderable[]): void {
    for (const r of renderables) {
      const queued = this.queue.indexOf(r);
      if (queued >= 0) {
        this.queue.splice(queued, 1);
        continue;
      }
      if (!this.children.delete(r)) continue;
      const node = r.get3DObject();
      if (node) this.object3D?.remove(node);
    }
  }

  getChildren(): Renderable[] {
    return [...this.children];
  }
  hasQueued(): boolean {
    return this.queue.length > 0;
  }

  processRenderQueue(): void {
    if (!this.queue.length) return;
    const node = this.object3D;
    if (!node) throw new Error(MISSING_OBJECT_MESSAGE);
    for (const r of this.queue.splice(0)) {
      r.create3DObject();
      const child = r.get3DObject();
      if (child) node.add(child);
      this.children.add(r);
    }
  }

  update(time: number, ...rest: unknown[]): void {
    this.processRenderQueue();
    for (const child of [...this.children]) {
      if (this.queue.length) this.processRenderQueue();
      if (this.children.has(child)) child.update(time, ...rest);
    }
  }

  dispose(): void {
    for (const child of this.children) child.dispose?.();
    this.children.clear();
    this.queue.length = 0;
  }
}
