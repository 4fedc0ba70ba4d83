// What the storage root holds, by name. Game files sit at the top with
// lower-case names; the folders below hold the engine's own data and are left
// out when the root is scanned for game files.

export const StorageFolder = {
  music: 'music', // converted music tracks (.mp3)
  taunts: 'Taunts', // taunt sounds (.wav)
  maps: 'maps', // user maps (.map, .mpr, .yrm)
  mods: 'mods', // installed mods, one folder each, each with its own replays folder
  replays: 'replays', // replays of games played without a mod
  cache: 'cache', // download cache and import staging
} as const;

// Skipped when the root is scanned for game files (compared ignoring case).
export const NON_GAME_ROOT_FOLDERS: readonly string[] = [
  StorageFolder.mods,
  StorageFolder.maps,
  StorageFolder.cache,
  StorageFolder.replays,
  StorageFolder.music,
  StorageFolder.taunts,
];

export const StorageFile = {
  splashImage: 'glsl.png',
  menuVideo: 'ra2ts_l.bik',
  menuVideoExpansion: 'ra2ts_l_yr.bik',
  keyBindings: 'keyboard.ini',
  seedSentinel: '.ra2-shell-seed-sentinel.json',
} as const;
