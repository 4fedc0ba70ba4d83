// The lighting director plays timed lighting effects (a nuclear flash, a
// lightning storm, a superweapon's light) on top of the map's own lighting.
// On every frame while effects exist: effects are kept by priority, highest
// first (equal priorities in the order added); each starts on its first
// frame with a copy of the base ambient; finished ones are removed; the
// first effect's record is the ambient override, and with none left the
// map's own record returns.
import { Lighting } from './lighting';
import type { MapLighting } from './lighting';

export enum LightingEffectPriority {
  Normal = 0,
  High = 1,
}

export interface EffectUpdate {
  done: boolean;
  changed: boolean;
}

export abstract class LightingEffect {
  isRunning = false;
  startTime = 0;
  mapLighting: MapLighting | undefined;

  constructor(readonly priority: LightingEffectPriority) {}

  start(time: number, base: MapLighting): void {
    this.isRunning = true;
    this.startTime = time;
    this.mapLighting = { ...base };
  }

  // Game seconds since the start, at the given game speed factor.
  protected elapsed(time: number, gameSpeed: number): number {
    return ((time - this.startTime) / 1000) * gameSpeed;
  }

  abstract update(time: number, gameSpeed: number): EffectUpdate;
}

// The ambient rises by up to 1.5 over 0.3 s, holds, and from 3.3 s falls
// back over 0.5 s.
export class NuclearFlashEffect extends LightingEffect {
  private startAmbient = 0;

  constructor() {
    super(LightingEffectPriority.High);
  }

  override start(time: number, base: MapLighting): void {
    super.start(time, base);
    this.startAmbient = base.ambient;
  }

  update(time: number, gameSpeed: number): EffectUpdate {
    const t = this.elapsed(time, gameSpeed);
    const record = this.mapLighting!;
    let rise: number;
    if (t < 0.3) rise = (1.5 * t) / 0.3;
    else if (t < 3.3) rise = 1.5;
    else rise = Math.max(0, 1.5 * (1 - (t - 3.3) / 0.5));
    record.ambient = this.startAmbient + rise;
    return { done: t >= 3.3 && rise === 0, changed: true };
  }
}

// The storm's ion lighting for as long as the storm lasts and its clouds play.
export class LightningStormEffect extends LightingEffect {
  private readonly clouds = new Set<{ isFinished(): boolean }>();
  private applied = false;

  constructor(
    private readonly ionLighting: MapLighting,
    private readonly durationSeconds: number,
  ) {
    super(LightingEffectPriority.Normal);
  }

  addCloud(cloud: { isFinished(): boolean }): void {
    this.clouds.add(cloud);
  }

  update(time: number, gameSpeed: number): EffectUpdate {
    let changed = false;
    if (!this.applied) {
      this.applied = true;
      this.mapLighting = { ...this.ionLighting, forceTint: true };
      changed = true;
    }
    const over = this.elapsed(time, gameSpeed) >= this.durationSeconds;
    const cloudsDone = [...this.clouds].every((c) => c.isFinished());
    return { done: over && cloudsDone, changed };
  }
}

export interface SuperweaponLight {
  ambient?: number;
  red?: number;
  green?: number;
  blue?: number;
  seconds: number;
}

export class SuperweaponLightingEffect extends LightingEffect {
  private applied = false;

  constructor(private readonly light: SuperweaponLight) {
    super(LightingEffectPriority.High);
  }

  update(time: number, gameSpeed: number): EffectUpdate {
    let changed = false;
    if (!this.applied) {
      this.applied = true;
      const record = this.mapLighting!;
      for (const k of ['ambient', 'red', 'green', 'blue'] as const) {
        const v = this.light[k];
        if (v !== undefined && Number.isFinite(v) && v >= 0) record[k] = v;
      }
      changed = true;
    }
    return { done: this.elapsed(time, gameSpeed) >= this.light.seconds, changed };
  }
}

export interface FrameSource {
  onFrame(listener: (time: number) => void): () => void;
}

export class LightingDirector {
  private effects: LightingEffect[] = [];
  private unsubscribe: (() => void) | undefined;

  constructor(
    private readonly lighting: Lighting,
    private readonly gameSpeed: () => number = () => 1,
  ) {}

  init(frames: FrameSource): void {
    this.unsubscribe = frames.onFrame((time) => this.update(time));
  }

  addEffect(effect: LightingEffect): void {
    this.effects.push(effect);
    // A stable sort keeps equal priorities in the order they were added.
    this.effects = this.effects
      .map((e, i) => ({ e, i }))
      .sort((a, b) => b.e.priority - a.e.priority || a.i - b.i)
      .map(({ e }) => e);
  }

  update(time: number): void {
    if (!this.effects.length) return;
    const speed = this.gameSpeed();
    const first = this.effects[0]!;
    let firstFinished = false;
    const remaining: LightingEffect[] = [];
    for (const effect of this.effects) {
      if (!effect.isRunning) effect.start(time, this.lighting.getBaseAmbient());
      const { done, changed } = effect.update(time, speed);
      if (done) {
        if (effect === first) firstFinished = true;
        continue;
      }
      remaining.push(effect);
      if (effect === first && changed) this.lighting.applyAmbientOverride(effect.mapLighting);
    }
    this.effects = remaining;
    if (!remaining.length) this.lighting.applyAmbientOverride(undefined);
    else if (firstFinished) this.lighting.applyAmbientOverride(remaining[0]!.mapLighting);
  }

  dispose(): void {
    this.unsubscribe?.();
    this.unsubscribe = undefined;
    this.effects = [];
  }
}
