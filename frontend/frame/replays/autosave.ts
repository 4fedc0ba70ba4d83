// Autosave: when the page is hidden during a single-player match, the match
// pauses and an autosave is written; when the page is shown again, the
// autosave is deleted and the match goes on.
//
// - The autosave's id is remembered under the local preference
//   "_r_background_resume" with the engine version, mod hash, content profile
//   and mod it was written by, so that a page that was closed while hidden
//   can offer to resume it (only on the same engine and mods).
// - Every hide and every show counts a generation. Saving is asynchronous: an
//   autosave that finishes after the generation changed (the page came back,
//   or was hidden again), after the match ended, or whose preference could
//   not be written deletes itself, so no stale autosave outlives its moment.
// - The store runs one storage operation at a time (ReplayManager), so a
//   show that comes while a save is still being written is handled in order.
import { LocalPrefs, StorageKey } from '../storage/local_prefs';
import type { ReplayManager, SavableReplay } from './replay_manager';

// What the autosave needs of the running single-player match.
export interface AutosaveMatch {
  pause(): void;
  resume(): void;
  hasEnded(): boolean;
  // The "[AUTO] ..." checkpoint replay of the match as it stands.
  createAutosave(): SavableReplay;
}

export interface AutosaveIdentity {
  engineVersion: string;
  modHash: string;
  contentProfile: string;
  mod: string | null;
}

export interface BackgroundResumeRecord extends AutosaveIdentity {
  id: string;
}

export const BACKGROUND_RESUME_KEY = StorageKey.BackgroundResume;

// The remembered autosave, when it was written by this engine with these mods.
export function resumableAutosave(prefs: LocalPrefs, identity: AutosaveIdentity): BackgroundResumeRecord | undefined {
  const text = prefs.getItem(BACKGROUND_RESUME_KEY);
  if (!text) return undefined;
  try {
    const record = JSON.parse(text) as Partial<BackgroundResumeRecord>;
    if (typeof record.id !== 'string') return undefined;
    const same =
      record.engineVersion === identity.engineVersion &&
      record.modHash === identity.modHash &&
      record.contentProfile === identity.contentProfile &&
      (record.mod ?? null) === identity.mod;
    return same ? (record as BackgroundResumeRecord) : undefined;
  } catch {
    return undefined;
  }
}

export class Autosaver {
  private generation = 0;
  private savedId: string | undefined;

  constructor(
    private readonly match: AutosaveMatch,
    private readonly replays: ReplayManager,
    private readonly prefs: LocalPrefs,
    private readonly identity: AutosaveIdentity,
  ) {}

  get currentGeneration(): number {
    return this.generation;
  }

  // The page was hidden: pause, then write and remember the autosave.
  async onHidden(): Promise<void> {
    const generation = ++this.generation;
    this.match.pause();
    const id = await this.replays.saveReplay(this.match.createAutosave(), true);
    const current = generation === this.generation && !this.match.hasEnded();
    const remembered = current && this.prefs.setItem(BACKGROUND_RESUME_KEY, JSON.stringify({ id, ...this.identity }));
    if (remembered) {
      this.savedId = id;
      return;
    }
    if (current) this.prefs.removeItem(BACKGROUND_RESUME_KEY);
    await this.deleteById(id);
  }

  // The page is shown again: the autosave is no longer needed.
  async onShown(): Promise<void> {
    ++this.generation;
    const id = this.savedId;
    this.savedId = undefined;
    this.prefs.removeItem(BACKGROUND_RESUME_KEY);
    this.match.resume();
    if (id) await this.deleteById(id);
  }

  private async deleteById(id: string): Promise<void> {
    const entry = (await this.replays.loadList()).find((e) => e.id === id);
    if (entry) await this.replays.deleteReplay(entry);
  }
}
