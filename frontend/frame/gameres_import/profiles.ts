// Content profiles (`GameResSource`): which archives each profile needs at
// the top of page storage, and which profile a list of file paths looks
// like. Every name is compared by its lookup key (lower case, normalised).
import { gamePathKey, lookupKey } from '../game_path';

export type ContentProfileId = 'ra2' | 'yr' | 'mental-omega';

export interface ContentProfileInfo {
  id: ContentProfileId;
  displayName: string;
  engine: 'ra2' | 'yr';
  requiredFiles: readonly string[];
}

const RA2_REQUIRED = ['language.mix', 'multi.mix', 'ra2.mix'] as const;
const YR_REQUIRED = [...RA2_REQUIRED, 'langmd.mix', 'multimd.mix', 'ra2md.mix'] as const;

export const CONTENT_PROFILES: Readonly<Record<ContentProfileId, ContentProfileInfo>> = {
  ra2: { id: 'ra2', displayName: 'Red Alert 2', engine: 'ra2', requiredFiles: RA2_REQUIRED },
  yr: { id: 'yr', displayName: "Yuri's Revenge", engine: 'yr', requiredFiles: YR_REQUIRED },
  'mental-omega': { id: 'mental-omega', displayName: 'Mental Omega', engine: 'yr', requiredFiles: YR_REQUIRED },
};

// The three archives every profile needs; the seed and the importers check them.
export const BASE_REQUIRED_FILES: readonly string[] = RA2_REQUIRED;

export function contentProfile(id: string): ContentProfileInfo {
  return CONTENT_PROFILES[id as ContentProfileId] ?? CONTENT_PROFILES.ra2;
}

// The loose files and map folders a profile reads outside its archives.
export const PROFILE_LOOSE_FILES: Readonly<Record<ContentProfileId, readonly string[]>> = {
  ra2: [],
  yr: [],
  'mental-omega': ['INI/MentalOmegaMaps.ini', 'INI/BattleClient.ini', 'Resources/thememo.ini'],
};

export const PROFILE_MAP_FOLDERS: Readonly<Record<ContentProfileId, readonly string[]>> = {
  ra2: [],
  yr: [],
  'mental-omega': ['MapsMO'],
};

// The engine's name in user-facing texts.
export function engineDisplayName(engine: 'ra2' | 'yr'): string {
  return engine === 'yr' ? "Red Alert 2 + Yuri's Revenge" : 'Red Alert 2';
}

const MO_FILE = [
  /^expandmo\d\d\.mix$/,
  /^(missionmo|missionsmo|battlemo|campaignmo|movmo|mapsmo)\d*\.mix$/,
  /^multimo\d*\.mix$/,
  /^(missionmo|mapselmo|battlemo)\.ini$/,
  /^battleclient.*\.ini$/,
  /^(rulesmo|artmo)\.ini$/,
];
const MO_FOLDER = /^(campaign|campaigns|mission|missions|missionsmd|missionsmo|mapsmo\d*)$/;
const YR_FILE = [
  /^(battlemd|missionmd|mapselmd)\.ini$/,
  /\.yro$/,
  /^(rulesmd|artmd|aimd|uimd|evamd|soundmd)\.ini$/,
  /^(langmd|multimd|ra2md)\.mix$/,
  /^expandmd\d\d\.mix$/,
];
const RA2_FILE = /^(battle|mission|mapsel01)\.ini$/;

function keysOf(paths: readonly string[]): string[] {
  const keys: string[] = [];
  for (const path of paths) {
    try {
      keys.push(gamePathKey(path));
    } catch {
      // a path that is no game path says nothing about the profile
    }
  }
  return keys;
}

const baseName = (key: string) => key.slice(key.lastIndexOf('/') + 1);

// First match wins: Mental Omega content, then expansion files, then
// retail-only mission files; otherwise the six expansion archives decide.
export function detectContentProfile(paths: readonly string[]): ContentProfileId {
  const keys = keysOf(paths);
  const isMo = keys.some((key) => {
    const name = baseName(key);
    if (MO_FILE.some((pattern) => pattern.test(name))) return true;
    return key
      .split('/')
      .slice(0, -1)
      .some((folder) => MO_FOLDER.test(folder));
  });
  if (isMo) return 'mental-omega';
  if (keys.some((key) => YR_FILE.some((pattern) => pattern.test(baseName(key))))) return 'yr';
  if (keys.some((key) => RA2_FILE.test(baseName(key)))) return 'ra2';
  const names = new Set(keys);
  return YR_REQUIRED.every((name) => names.has(lookupKey(name))) ? 'yr' : 'ra2';
}

// The required files of `profile` missing from `paths` (top level only).
export function missingRequiredFiles(profile: ContentProfileInfo, paths: readonly string[]): string[] {
  const names = new Set(keysOf(paths));
  return profile.requiredFiles.filter((name) => !names.has(name));
}
