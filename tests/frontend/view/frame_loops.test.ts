import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  GameAnimationLoop,
  UiAnimationLoop,
  effectiveFrameLimit,
  gameCrashKeys,
  type FrameScheduler,
  type LoopTurnManager,
} from '../../../frontend/view/render/animation_loops';

// A clock that moves only when told to: frames are delivered by hand, and a
// tick costs what the turn manager says.
class FakeScheduler implements FrameScheduler {
  time = 0;
  hidden = false;
  pending: ((t: number) => void) | undefined;
  intervals = new Map<number, () => void>();
  private nextId = 1;
  private visibility = new Set<() => void>();

  requestAnimationFrame(cb: (t: number) => void): number {
    this.pending = cb;
    return this.nextId++;
  }
  cancelAnimationFrame(): void {
    this.pending = undefined;
  }
  setInterval(cb: () => void): unknown {
    const id = this.nextId++;
    this.intervals.set(id, cb);
    return id;
  }
  clearInterval(id: unknown): void {
    this.intervals.delete(id as number);
  }
  now(): number {
    return this.time;
  }
  isHidden(): boolean {
    return this.hidden;
  }
  onVisibilityChange(listener: () => void): () => void {
    this.visibility.add(listener);
    return () => this.visibility.delete(listener);
  }
  setHidden(hidden: boolean): void {
    this.hidden = hidden;
    for (const l of this.visibility) l();
  }
  // Delivers one animation frame at `at` (the clock moves there first).
  frame(at: number): void {
    this.time = at;
    const cb = this.pending;
    this.pending = undefined;
    assert.ok(cb, `no frame requested at ${at}`);
    cb(at);
  }
}

class FakeTurns implements LoopTurnManager {
  ticks: number[] = [];
  waiting = false;
  setErrorState?: (error: unknown) => void;
  setPassiveMode?: (passive: boolean) => void;
  constructor(
    private readonly clock: FakeScheduler,
    public turnMillis: number,
    public tickCost = 0,
  ) {}
  getTurnMillis(): number {
    return this.turnMillis;
  }
  doGameTurn(time: number): boolean {
    this.clock.time += this.tickCost;
    if (this.waiting) return false;
    this.ticks.push(time);
    return true;
  }
}

class CountingRenderer {
  draws: number[] = [];
  updates: Array<[number, number | undefined]> = [];
  update(time: number, interpolation?: number): void {
    this.updates.push([time, interpolation]);
  }
  render(): void {
    this.draws.push(this.updates.at(-1)![0]);
  }
}

function setUp(turnMillis: number, tickCost = 0, options = {}) {
  const clock = new FakeScheduler();
  const turns = new FakeTurns(clock, turnMillis, tickCost);
  const renderer = new CountingRenderer();
  const loop = new GameAnimationLoop(renderer, turns, clock, options);
  loop.start();
  return { clock, turns, renderer, loop };
}

test('ticks follow the turn interval and a speed change restarts counting with no burst', () => {
  const { clock, turns, loop } = setUp(66);
  clock.frame(1000); // the first frame only records the start
  assert.equal(turns.ticks.length, 0);
  let t = 1000;
  for (; t + 16 <= 2000;) clock.frame((t += 16));
  assert.equal(turns.ticks.length, Math.floor((t - 1000) / 66), 'one tick per 66 ms');
  const before = turns.ticks.length;
  turns.turnMillis = 33; // a faster speed
  clock.frame(2016);
  assert.equal(turns.ticks.length, before, 'the change restarts counting: nothing is due yet');
  clock.frame(2050);
  assert.equal(turns.ticks.length, before + 1);
  for (let t = 2066; t <= 3016; t += 16) clock.frame(t);
  assert.equal(turns.ticks.length, before + 30, 'one tick per 33 ms from the change on');
  assert.ok(loop.lastFrame!.interpolation >= 0 && loop.lastFrame!.interpolation <= 1);
});

test('a bad frame time or a stop and restart never leaves the counting stuck or bursting', () => {
  const { clock, turns, loop } = setUp(10);
  clock.frame(Number.NaN);
  assert.equal(turns.ticks.length, 0);
  clock.frame(100); // counting starts again here
  clock.frame(150);
  assert.equal(turns.ticks.length, 5, 'ticks run after a non-finite first frame');
  loop.stop();
  loop.start();
  clock.frame(5000);
  assert.equal(turns.ticks.length, 5, 'the first frame after a restart only records the start');
  clock.frame(5020);
  assert.equal(turns.ticks.length, 7);
});

test('after a 2-second stall each frame runs at most 100 ms of ticks and catches up over frames', () => {
  const { clock, turns, loop } = setUp(66, 20);
  clock.frame(0);
  clock.frame(2000); // 30 ticks due
  assert.equal(turns.ticks.length, 5, '5 ticks of 20 ms use the 100 ms budget');
  const perFrame: number[] = [];
  let t = 2000;
  while (turns.ticks.length < 30) {
    t += 16;
    const before = turns.ticks.length;
    clock.frame(t + (clock.time - t > 0 ? clock.time - t : 0));
    perFrame.push(turns.ticks.length - before);
  }
  assert.ok(
    perFrame.every((n) => n <= 5),
    `never more than 5 a frame: ${perFrame}`,
  );
  assert.ok(perFrame.length >= 5, 'spread over several frames');
  assert.equal(loop.lastFrame!.drawn, true, 'the display kept updating');
  // A cheap tick still gets the minimum budget of 8 ms.
  const cheap = setUp(66, 9);
  cheap.clock.frame(0);
  cheap.clock.frame(70);
  assert.equal(cheap.turns.ticks.length, 1);
});

test('a 60 fps limit with a thermal override of 20 draws about 20 frames a second while ticks run every frame', () => {
  assert.equal(effectiveFrameLimit(60, 20), 20);
  assert.equal(effectiveFrameLimit(0, 15), 15);
  assert.equal(effectiveFrameLimit(0, undefined), 0);
  assert.equal(effectiveFrameLimit(30, undefined), 30);
  const { clock, turns, renderer, loop } = setUp(16, 0, { frameLimit: 60, frameLimitOverride: 20 });
  clock.frame(0);
  let framesWithoutTicks = 0;
  for (let i = 1; i <= 60; i++) {
    clock.frame((i * 1000) / 60);
    if (loop.lastFrame!.ticksRun === 0) framesWithoutTicks++;
  }
  assert.ok(renderer.draws.length >= 19 && renderer.draws.length <= 21, `${renderer.draws.length} draws`);
  assert.equal(turns.ticks.length, 62, 'a 16 ms turn: 62 ticks in a second');
  assert.equal(framesWithoutTicks, 0, 'frames that are not drawn still run their ticks');
  const unlimited = setUp(1000 / 60, 0, { frameLimit: 0 });
  unlimited.clock.frame(0);
  for (let i = 1; i <= 60; i++) unlimited.clock.frame((i * 1000) / 60);
  assert.equal(unlimited.renderer.draws.length, 61);
});

test('a waiting turn manager gets one tick a frame, and a failing tick counts as waiting', () => {
  const { clock, turns } = setUp(10);
  clock.frame(0);
  turns.waiting = true;
  clock.frame(100);
  clock.frame(200);
  assert.equal(turns.ticks.length, 0);
  turns.waiting = false;
  clock.frame(216); // the frame after waiting: at most one
  assert.equal(turns.ticks.length, 1);
  clock.frame(232);
  assert.ok(turns.ticks.length > 2, 'then catching up again');

  const errors: string[] = [];
  const failing = setUp(10, 0, { onError: (e: unknown, source: string) => errors.push(`${source}: ${e}`) });
  let states = 0;
  failing.turns.doGameTurn = () => {
    throw new Error('boom');
  };
  failing.turns.setErrorState = () => void states++;
  failing.clock.frame(0);
  failing.clock.frame(50);
  failing.clock.frame(100);
  assert.deepEqual(errors, ['tick: Error: boom', 'tick: Error: boom']);
  assert.equal(states, 2);

  const drawing = setUp(10, 0, { onError: (e: unknown, source: string) => errors.push(`${source}: ${e}`) });
  drawing.renderer.render = () => {
    throw new Error('lost');
  };
  drawing.clock.frame(0);
  assert.equal(drawing.clock.pending, undefined, 'a drawing failure stops requesting frames');
  assert.equal(errors.at(-1), 'render: Error: lost');
  assert.deepEqual(gameCrashKeys({ officialMap: false, fromDrawing: false }), ['TS:GameCrashed', 'TS:CustomMapCrash']);
  assert.deepEqual(gameCrashKeys({ officialMap: false, fromDrawing: true }), ['TS:GameCrashed']);
});

test('a hidden page stops drawing, steps in the background when asked, and restarts counting when visible', () => {
  const passive: boolean[] = [];
  const { clock, turns, renderer } = setUp(100, 0, { simulateInBackground: true, hasLocalPlayer: true });
  turns.setPassiveMode = (p: boolean) => void passive.push(p);
  clock.frame(0);
  clock.frame(500);
  const ran = turns.ticks.length;
  clock.setHidden(true);
  assert.equal(clock.pending, undefined, 'animation frames stop');
  clock.time = 1500;
  for (const step of clock.intervals.values()) step();
  assert.equal(turns.ticks.length, ran + 10, 'the background step runs every due tick');
  const draws = renderer.draws.length;
  clock.time = 10000;
  clock.setHidden(false);
  assert.deepEqual(passive, [true, false]);
  assert.equal(clock.intervals.size, 0);
  const afterCatchUp = turns.ticks.length;
  clock.frame(10016);
  assert.equal(turns.ticks.length, afterCatchUp, 'counting restarted: no burst for the hidden time');
  assert.equal(renderer.draws.length, draws + 1, 'drawing resumed');
});

test('the menu loop draws at about 30 frames a second and only updates while hidden', () => {
  const clock = new FakeScheduler();
  const renderer = new CountingRenderer();
  const loop = new UiAnimationLoop(renderer, clock);
  loop.start();
  for (let i = 0; i <= 60; i++) clock.frame((i * 1000) / 60);
  assert.ok(renderer.draws.length >= 30 && renderer.draws.length <= 31, `${renderer.draws.length} draws`);
  clock.setHidden(true);
  assert.equal(clock.pending, undefined);
  const draws = renderer.draws.length;
  const updates = renderer.updates.length;
  for (const step of clock.intervals.values()) step();
  assert.equal(renderer.updates.length, updates + 1);
  assert.equal(renderer.draws.length, draws);
  loop.stop();
  assert.equal(clock.intervals.size, 0);
});
