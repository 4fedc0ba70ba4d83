// The two frame loops: UiAnimationLoop draws the menus at about 30 frames a
// second; GameAnimationLoop runs a match, scheduling simulation ticks
// against display frames and then drawing.
//
// Scheduling of the match loop, per animation frame at time t:
// - the turn interval T is the turn manager's current milliseconds per
//   tick; when it changes (a speed change) counting restarts at t, so no
//   burst of ticks is run for the time before the change;
// - ticks due = floor((t - start) / T) - ticks counted; at most 1 while the
//   turn manager waits for lockstep data or when frame skipping is off;
// - ticks run one by one within a budget of max(8, min(100, due x T)) ms of
//   measured work; ticks left over stay due for later frames, so a stall is
//   caught up over several frames while the display keeps updating;
// - drawing is capped by the frame limit (or the host's thermal override):
//   ticks still run on every animation frame.
import { log } from '../../frame/log';

export interface FrameScheduler {
  requestAnimationFrame(callback: (time: number) => void): number;
  cancelAnimationFrame(id: number): void;
  setInterval(callback: () => void, ms: number): unknown;
  clearInterval(id: unknown): void;
  // A monotonic clock in milliseconds (the animation frame's time base).
  now(): number;
  isHidden(): boolean;
  onVisibilityChange(listener: () => void): () => void;
}

export function browserScheduler(win: Window = window, doc: Document = document): FrameScheduler {
  return {
    requestAnimationFrame: (callback) => win.requestAnimationFrame(callback),
    cancelAnimationFrame: (id) => win.cancelAnimationFrame(id),
    setInterval: (callback, ms) => win.setInterval(callback, ms),
    clearInterval: (id) => win.clearInterval(id as number),
    now: () => win.performance.now(),
    isHidden: () => doc.visibilityState === 'hidden',
    onVisibilityChange: (listener) => {
      doc.addEventListener('visibilitychange', listener);
      return () => doc.removeEventListener('visibilitychange', listener);
    },
  };
}

// What the loops draw: the renderer of renderer.ts, or anything alike.
export interface LoopRenderer {
  update(time: number, interpolation?: number): void;
  render(): void;
}

export interface LoopStats {
  begin(): void;
  end(): void;
}

export interface LoopTurnManager {
  // Milliseconds per tick at the current game speed.
  getTurnMillis(): number;
  // Runs one tick; false while the turn waits for other peers' data.
  doGameTurn(time: number): boolean;
  setErrorState?(error: unknown): void;
  setPassiveMode?(passive: boolean): void | Promise<void>;
}

const MENU_FRAME_MS = 1000 / 30;
const FRAME_SLACK_MS = 4;
const BACKGROUND_STEP_MS = 1000;

export class UiAnimationLoop {
  private frameId: number | undefined;
  private interval: unknown;
  private lastDrawn = Number.NEGATIVE_INFINITY;
  private running = false;
  private unsubscribe: (() => void) | undefined;
  stats: LoopStats | undefined;

  constructor(
    private readonly renderer: LoopRenderer,
    private readonly scheduler: FrameScheduler,
  ) {}

  start(): void {
    if (this.running) return;
    this.running = true;
    this.unsubscribe = this.scheduler.onVisibilityChange(() => this.onVisibility());
    this.onVisibility();
  }

  stop(): void {
    this.running = false;
    this.unsubscribe?.();
    this.unsubscribe = undefined;
    this.pauseFrames();
    this.stopInterval();
  }

  isRunning(): boolean {
    return this.running;
  }

  private onVisibility(): void {
    if (!this.running) return;
    if (this.scheduler.isHidden()) {
      this.pauseFrames();
      if (this.interval === undefined)
        this.interval = this.scheduler.setInterval(
          () => this.renderer.update(this.scheduler.now()),
          BACKGROUND_STEP_MS,
        );
    } else {
      this.stopInterval();
      this.request();
    }
  }

  private request(): void {
    if (this.frameId === undefined) this.frameId = this.scheduler.requestAnimationFrame((t) => this.frame(t));
  }

  private frame(time: number): void {
    this.frameId = undefined;
    if (!this.running) return;
    this.request();
    if (time - this.lastDrawn < MENU_FRAME_MS - FRAME_SLACK_MS) return;
    this.lastDrawn = time;
    this.stats?.begin();
    this.renderer.update(time);
    this.renderer.render();
    this.stats?.end();
  }

  private pauseFrames(): void {
    if (this.frameId !== undefined) this.scheduler.cancelAnimationFrame(this.frameId);
    this.frameId = undefined;
  }

  private stopInterval(): void {
    if (this.interval !== undefined) this.scheduler.clearInterval(this.interval);
    this.interval = undefined;
  }
}

export interface GameLoopOptions {
  skipFrames?: boolean;
  skipBudgetMs?: number;
  simulateInBackground?: boolean;
  // Frames per second; 0 is unlimited.
  frameLimit?: number;
  // The host's power state cap (15 critical thermal, 20 serious or low power).
  frameLimitOverride?: number | undefined;
  // A local player who is not an observer: the turn manager is told to go
  // passive while the page is hidden.
  hasLocalPlayer?: boolean;
  // Without one (developer mode) a failing tick throws out of the frame.
  onError?: (error: unknown, source: 'tick' | 'update' | 'render') => void;
}

export interface FrameTiming {
  time: number;
  ticksRun: number;
  interpolation: number;
  drawn: boolean;
}

// The frame cap from the graphics limit and the host's override.
export function effectiveFrameLimit(limit: number, override: number | undefined): number {
  if (!limit) return override ?? 0;
  if (override) return Math.min(limit, override);
  return limit;
}

export const MIN_SKIP_BUDGET_MS = 8;
export const MAX_SKIP_BUDGET_MS = 100;

export class GameAnimationLoop {
  private frameId: number | undefined;
  private interval: unknown;
  private running = false;
  private unsubscribe: (() => void) | undefined;
  private startTime: number | undefined;
  private counted = 0;
  private lastTurnMillis: number | undefined;
  private waiting = false;
  private lastDrawn = Number.NEGATIVE_INFINITY;
  private rendererFailed = false;
  private renderFailed = false;
  private readonly options: Required<Omit<GameLoopOptions, 'frameLimitOverride' | 'onError'>> &
    Pick<GameLoopOptions, 'frameLimitOverride' | 'onError'>;
  lastFrame: FrameTiming | undefined;
  stats: LoopStats | undefined;

  constructor(
    private readonly renderer: LoopRenderer,
    private readonly turnManager: LoopTurnManager,
    private readonly scheduler: FrameScheduler,
    options: GameLoopOptions = {},
  ) {
    this.options = {
      skipFrames: options.skipFrames ?? true,
      skipBudgetMs: options.skipBudgetMs ?? MIN_SKIP_BUDGET_MS,
      simulateInBackground: options.simulateInBackground ?? false,
      frameLimit: options.frameLimit ?? 60,
      frameLimitOverride: options.frameLimitOverride,
      hasLocalPlayer: options.hasLocalPlayer ?? false,
      onError: options.onError,
    };
  }

  setFrameLimitOverride(override: number | undefined): void {
    this.options.frameLimitOverride = override;
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    // The first frame after a (re)start only records the start time: the
    // time the loop was stopped is not caught up.
    this.startTime = undefined;
    this.unsubscribe = this.scheduler.onVisibilityChange(() => this.onVisibility());
    if (this.scheduler.isHidden()) this.onVisibility();
    else this.request();
  }

  stop(): void {
    this.running = false;
    this.unsubscribe?.();
    this.unsubscribe = undefined;
    if (this.frameId !== undefined) this.scheduler.cancelAnimationFrame(this.frameId);
    this.frameId = undefined;
    this.stopInterval();
  }

  isRunning(): boolean {
    return this.running;
  }

  // One animation frame; public so that tests and the benchmark drive it.
  frame(time: number): void {
    this.frameId = undefined;
    if (!this.running) return;
    const ticksRun = this.runDueTicks(time);
    const interpolation = this.interpolation(time);
    const limit = effectiveFrameLimit(this.options.frameLimit, this.options.frameLimitOverride);
    const drawn = !(limit > 0 && time - this.lastDrawn < 1000 / limit - FRAME_SLACK_MS);
    this.lastFrame = { time, ticksRun, interpolation, drawn };
    if (drawn) {
      this.lastDrawn = time;
      this.draw(time, interpolation);
    }
    if (!this.renderFailed) this.request();
  }

  private dueTicks(time: number): number {
    const turnMillis = this.turnManager.getTurnMillis();
    // A start that is not a finite time (a bad frame time) is replaced by the
    // next one: keeping it would make every later count NaN and stop the ticks.
    if (turnMillis !== this.lastTurnMillis || this.startTime === undefined || !Number.isFinite(this.startTime)) {
      this.lastTurnMillis = turnMillis;
      this.startTime = time;
      this.counted = 0;
    }
    if (!Number.isFinite(time) || !Number.isFinite(turnMillis) || turnMillis <= 0) return 0;
    return Math.max(0, Math.floor((time - this.startTime) / turnMillis) - this.counted);
  }

  private runDueTicks(time: number): number {
    let due = this.dueTicks(time);
    if (this.waiting || (!this.options.skipFrames && due > 1)) due = Math.min(due, 1);
    if (due === 0) return 0;
    const turnMillis = this.lastTurnMillis ?? 0;
    let budget = this.options.skipFrames
      ? Math.max(this.options.skipBudgetMs, Math.min(MAX_SKIP_BUDGET_MS, due * turnMillis))
      : Number.POSITIVE_INFINITY;
    let ran = 0;
    while (due > 0 && budget > 0) {
      const started = this.scheduler.now();
      const advanced = this.tick(time);
      budget -= this.scheduler.now() - started;
      due--;
      if (!advanced) break;
      this.counted++;
      ran++;
    }
    return ran;
  }

  // One tick; false while waiting (and after a failure, which counts as waiting).
  private tick(time: number): boolean {
    if (!this.options.onError) {
      this.waiting = !this.turnManager.doGameTurn(time);
      return !this.waiting;
    }
    try {
      this.waiting = !this.turnManager.doGameTurn(time);
    } catch (error) {
      this.turnManager.setErrorState?.(error);
      this.options.onError(error, 'tick');
      this.waiting = true;
    }
    return !this.waiting;
  }

  private interpolation(time: number): number {
    const turnMillis = this.lastTurnMillis ?? 0;
    if (this.startTime === undefined || !(turnMillis > 0)) return 0;
    const fraction = (time - this.startTime - this.counted * turnMillis) / turnMillis;
    return Number.isFinite(fraction) ? Math.min(1, Math.max(0, fraction)) : 0;
  }

  private draw(time: number, interpolation: number): void {
    this.stats?.begin();
    try {
      if (!this.rendererFailed) {
        try {
          this.renderer.update(time, interpolation);
        } catch (error) {
          this.rendererFailed = true;
          this.report(error, 'update');
        }
      }
      try {
        this.renderer.render();
      } catch (error) {
        this.renderFailed = true;
        this.report(error, 'render');
      }
    } finally {
      this.stats?.end();
    }
  }

  private report(error: unknown, source: 'update' | 'render'): void {
    if (this.options.onError) this.options.onError(error, source);
    else log.error(`[GameAnimationLoop] ${source === 'render' ? 'Rendering' : 'Updating'} failed:`, error);
  }

  private request(): void {
    if (this.running && this.frameId === undefined)
      this.frameId = this.scheduler.requestAnimationFrame((t) => this.frame(t));
  }

  private onVisibility(): void {
    if (!this.running) return;
    if (this.scheduler.isHidden()) {
      if (this.frameId !== undefined) this.scheduler.cancelAnimationFrame(this.frameId);
      this.frameId = undefined;
      this.setPassive(true);
      if (this.options.simulateInBackground && this.interval === undefined)
        this.interval = this.scheduler.setInterval(() => this.backgroundStep(), BACKGROUND_STEP_MS);
    } else {
      this.stopInterval();
      if (this.options.hasLocalPlayer) this.backgroundStep();
      this.setPassive(false);
      // Counting restarts now: the hidden time is not caught up in a burst.
      this.startTime = undefined;
      this.request();
    }
  }

  // All due ticks without drawing (at most one while waiting).
  private backgroundStep(): void {
    const now = this.scheduler.now();
    let due = this.dueTicks(now);
    if (this.waiting) due = Math.min(due, 1);
    while (due-- > 0) {
      if (!this.tick(now)) break;
      this.counted++;
    }
  }

  private setPassive(passive: boolean): void {
    if (!this.options.hasLocalPlayer || !this.turnManager.setPassiveMode) return;
    try {
      const result = this.turnManager.setPassiveMode(passive);
      if (result) result.catch(() => undefined);
    } catch {
      // Connection errors of the passive-mode call are not the loop's to report.
    }
  }

  private stopInterval(): void {
    if (this.interval !== undefined) this.scheduler.clearInterval(this.interval);
    this.interval = undefined;
  }
}

// The texts a match shows when it crashed (string keys of the game's tables).
export function gameCrashKeys(failure: { officialMap: boolean; fromDrawing: boolean }): string[] {
  return failure.officialMap || failure.fromDrawing ? ['TS:GameCrashed'] : ['TS:GameCrashed', 'TS:CustomMapCrash'];
}
