// One match through the door (engine/match_bindings.cpp): created from the
// mounted content, a map name and the match options; the page pushes the
// local player's actions in their wire bytes and runs turns from its frame
// loop; after the turns of a frame it drains the events once and refreshes
// the snapshot once.
//
// The snapshot's columns are typed arrays over the engine's memory, valid
// until the next call into this session: any call may grow the engine's
// memory, which detaches every view. Take a fresh snapshot after the turns of
// each frame and copy what three.js keeps. Events are copied out at once, so
// they may be kept.
import { unwrap } from './engine_module';
import type { DoorResult } from './engine_module';

export interface MatchPlayerOptions {
  name: string;
  // Multiplayer indexes; -2 or absent: random.
  countryId?: number;
  colorId?: number;
  startPos?: number;
  teamId?: number;
}
export type MatchAiOptions = Omit<MatchPlayerOptions, 'name'>;

export interface MatchOptions {
  gameId?: string; // default "0"
  timestamp?: number; // milliseconds, default 0
  players: MatchPlayerOptions[];
  ais: Array<MatchAiOptions | null>; // null: an empty slot
}

export interface MatchPlayer {
  index: number; // in the player list: what snapshots and actions name
  name: string;
  country: string | null; // null for an observer
  colorId: number;
  color?: [number, number, number];
  startLocation: number;
  isAi: boolean;
  isNeutral: boolean;
  isObserver: boolean;
  isLocal: boolean;
}

export interface MatchStaticData {
  players: MatchPlayer[];
  map: { name: string; width: number; height: number };
  // Per object kind (the ObjectType number), the type names by rules index.
  typeNames: Record<number, string[]>;
}

// The snapshot's flag bits.
export const SnapshotFlags = {
  destroyed: 1 << 0,
  crashing: 1 << 1,
  limbo: 1 << 2,
  onBridge: 1 << 3,
} as const;
export const VETERANCY_SHIFT = 4;
export const veterancyOf = (flags: number): number => (flags >> VETERANCY_SHIFT) & 3;

// One row per spawned object, in spawn order.
export interface WorldSnapshot {
  count: number;
  id: Int32Array;
  kind: Uint8Array; // ObjectType
  typeIndex: Int32Array; // rules index, -1 for none
  owner: Int32Array; // player-list index, -1 for none
  x: Float64Array; // world leptons
  y: Float64Array;
  z: Float64Array;
  direction: Float32Array; // degrees
  turretDirection: Float32Array;
  health: Float32Array; // 0..1
  flags: Uint16Array;
}

export interface MatchEvent {
  type: number; // GameEventType
  tick: number;
  objectId: number; // 0 for none
  otherId: number;
  player: number; // -1 for none
  objectType: number; // rules index, -1 for none
  x: number;
  y: number;
  z: number;
}

// What one display frame ran.
export interface FrameResult {
  ticksRun: number;
  interpolation: number; // 0..1, for drawing between the last two ticks
  error?: string; // what a turn threw; the manager is then in its error state
}

export interface DebugObject {
  id: number;
  kind: number;
  name: string;
  x: number;
  y: number;
  z: number;
  rx?: number;
  ry?: number;
}

// The embind class behind MatchSession.
export interface MatchSessionBinding {
  start(mapName: string, options: MatchOptions): DoorResult<MatchStaticData>;
  pushAction(actionType: number, payload: Uint8Array): DoorResult<undefined>;
  doGameTurn(now: number): DoorResult<boolean>;
  runFrame(now: number): DoorResult<FrameResult>;
  runBackground(now: number): DoorResult<FrameResult>;
  currentTick(): DoorResult<number>;
  getHash(): DoorResult<number>;
  refreshSnapshot(): DoorResult<WorldSnapshot>;
  drainEvents(): DoorResult<{ count: number; ints: Int32Array; doubles: Float64Array }>;
  debugObject(id: number): DoorResult<DebugObject | null>;
  debugObjectField(id: number, field: number): DoorResult<number>;
  dispose(): void;
  delete(): void;
}

export interface MatchSessionClass {
  MatchSession: new () => MatchSessionBinding;
}

const EVENT_INTS = 12; // 48-byte records
const EVENT_DOUBLES = 6;

export class MatchSession {
  readonly staticData: MatchStaticData;
  private binding: MatchSessionBinding | undefined;

  private constructor(binding: MatchSessionBinding, staticData: MatchStaticData) {
    this.binding = binding;
    this.staticData = staticData;
  }

  // Builds the match on `mapName` of the page's mounted content. Set-up
  // failures throw with the engine's message.
  static start(engine: MatchSessionClass, mapName: string, options: MatchOptions): MatchSession {
    const binding = new engine.MatchSession();
    try {
      return new MatchSession(binding, unwrap(binding.start(mapName, options)));
    } catch (error) {
      binding.delete();
      throw error;
    }
  }

  // The local player's action in its wire bytes, processed at the next turn.
  pushAction(actionType: number, payload: Uint8Array = new Uint8Array(0)): void {
    unwrap(this.session().pushAction(actionType, payload));
  }

  // One turn at the page's time `now` (ms): the queued actions, then one
  // tick. False when it did not advance. The frame loop decides how many
  // turns are due.
  doGameTurn(now: number = performance.now()): boolean {
    return unwrap(this.session().doGameTurn(now));
  }

  // One display frame of the page's frame loop: every tick due at `now`
  // (ms) within the frame's budget, and the interpolation factor for drawing.
  runFrame(now: number = performance.now()): FrameResult {
    return unwrap(this.session().runFrame(now));
  }

  // While the page is hidden and the match goes on: a 1-second timer runs
  // every due tick.
  runBackground(now: number = performance.now()): FrameResult {
    return unwrap(this.session().runBackground(now));
  }

  currentTick(): number {
    return unwrap(this.session().currentTick());
  }

  getHash(): number {
    return unwrap(this.session().getHash());
  }

  // Fresh views of every spawned object; valid until the next call into the session.
  refreshSnapshot(): WorldSnapshot {
    return unwrap(this.session().refreshSnapshot());
  }

  // The events of the turns run since the last drain, copied out.
  drainEvents(): MatchEvent[] {
    const { count, ints, doubles } = unwrap(this.session().drainEvents());
    const events: MatchEvent[] = [];
    // The views are exactly count records long; `?? 0` only satisfies the checker.
    const int = (k: number): number => ints[k] ?? 0;
    const real = (k: number): number => doubles[k] ?? 0;
    for (let i = 0; i < count; i++) {
      const n = i * EVENT_INTS;
      const d = i * EVENT_DOUBLES + 3;
      events.push({
        type: int(n) >>> 0,
        tick: int(n + 1) >>> 0,
        objectId: int(n + 2),
        otherId: int(n + 3),
        player: int(n + 4),
        objectType: int(n + 5),
        x: real(d),
        y: real(d + 1),
        z: real(d + 2),
      });
    }
    return events;
  }

  // One object as the engine holds it, by id (slow: for checks and tools).
  debugObject(id: number): DebugObject | null {
    return unwrap(this.session().debugObject(id));
  }

  dispose(): void {
    if (!this.binding) return;
    this.binding.dispose();
    this.binding.delete();
    this.binding = undefined;
  }

  private session(): MatchSessionBinding {
    if (!this.binding) throw new Error('The match session has been disposed');
    return this.binding;
  }
}
