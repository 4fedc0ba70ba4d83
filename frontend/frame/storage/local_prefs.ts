// Local preferences: small string values under fixed keys in the page's local
// storage. A storage that refuses (private mode, full, disabled) never stops
// the program: the failure is logged and the value counts as missing or not
// written.

export const StorageKey = {
  GameRes: '_r_gameRes',
  Options: '_r_opts_v3',
  Mixer: '_r_mixer_v3',
  MusicOpts: '_r_opts_music',
  LastGpuTier: '_r_last_gpu',
  LastMap: '_r_lastMap',
  LastMode: '_r_lastMode',
  LastSortMap: '_r_lastSortMap',
  LastPlayerCountry: '_r_lastCountry',
  LastPlayerColor: '_r_lastColor',
  LastPlayerStartPos: '_r_lastStartPos',
  LastPlayerTeam: '_r_lastTeam',
  LastBots: '_r_lastBots',
  PreferredGameOpts: '_r_hostOpts',
  LastConnection: '_r_lastCon',
  TauntsEnabled: '_r_taunts',
  LanPlayerName: '_r_lanPlayerName',
  LanRecentPlays: '_r_lanRecentPlays',
  BackgroundResume: '_r_background_resume',
  UploadedBots: '_r_uploadedBots',
  // Reserved: nothing in this build reads or writes them.
  LastSeenPatch: '_r_last_patch',
  LastQueueRanked: '_r_lastRanked',
  LastQueueType: '_r_lastQueueType',
  PreferredServerRegion: '_r_region',
} as const;

export type StorageKeyName = keyof typeof StorageKey;

// Keys outside the "_r_" family that the front end keeps in local storage.
export const ACTIVE_CONTENT_KEY = '_ra2_active_content';
export const MIGRATION_PENDING_KEY = '_storage_migration_pending';
// In the per-tab session storage.
export const SHELL_SEED_RELOADED_KEY = 'shellSeedReloaded';

type KeyValueStore = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export class LocalPrefs {
  constructor(
    private readonly store: () => KeyValueStore | undefined = defaultStore,
    private readonly warn: (message: string, error?: unknown) => void = (m, e) => console.warn(`[LocalPrefs] ${m}`, e),
  ) {}

  getItem(key: string): string | undefined {
    try {
      const value = this.open().getItem(key);
      return value === null ? undefined : value;
    } catch (error) {
      this.warn(`Unable to read key ${key} from storage.`, error);
      return undefined;
    }
  }

  // False when the value could not be written.
  setItem(key: string, value: string): boolean {
    try {
      this.open().setItem(key, value);
      return true;
    } catch (error) {
      this.warn(`Unable to write key ${key} to storage.`, error);
      return false;
    }
  }

  removeItem(key: string): boolean {
    try {
      this.open().removeItem(key);
      return true;
    } catch (error) {
      this.warn(`Unable to remove key ${key} from storage.`, error);
      return false;
    }
  }

  getBool(key: string): boolean {
    const value = this.getItem(key);
    return value === 'true' || value === '1';
  }

  setBool(key: string, value: boolean): boolean {
    return this.setItem(key, value ? 'true' : 'false');
  }

  getNumber(key: string): number {
    const value = this.getItem(key);
    if (value === undefined) return 0;
    const parsed = Number.parseFloat(value);
    return Number.isFinite(parsed) ? parsed : 0;
  }

  setNumber(key: string, value: number): boolean {
    return this.setItem(key, String(value));
  }

  private open(): KeyValueStore {
    const store = this.store();
    if (!store) throw new Error('Local storage is not available');
    return store;
  }
}

function defaultStore(): KeyValueStore | undefined {
  // Reading window.localStorage itself throws where storage is disabled.
  return typeof localStorage !== 'undefined' ? localStorage : undefined;
}
