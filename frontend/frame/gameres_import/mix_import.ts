// The import of one MIX archive into page storage. Most archives are stored
// as they are; `theme` archives are converted into the `music` folder as MP3
// tracks; the language archives give up the menu video, stored under the
// engine's own name; `ra2.mix` gives the splash picture rendered from
// `local.mix`.
import { lookupKey } from '../game_path';
import { log } from '../log';
import type { RealFileSystemDir } from '../storage/real_file_system_dir';
import { StorageFile, StorageFolder } from '../storage/storage_layout';
import { ChecksumError, FileNotFoundError } from './errors';

const TAG = '[GameResImporter]';

// The tracks each theme archive holds; only the retail theme archive has an entry.
export const MUSIC_DATABASE: Readonly<Record<string, readonly string[]>> = {
  'theme.mix': [
    '200meter.wav',
    'blowitup.wav',
    'burn.wav',
    'destroy.wav',
    'eaglehun.wav',
    'fortific.wav',
    'grinder.wav',
    'hm2.wav',
    'indeep.wav',
    'industro.wav',
    'jank.wav',
    'motorize.wav',
    'power.wav',
    'ra2-opt.wav',
    'ra2-sco.wav',
    'tension.wav',
  ],
};

const MENU_VIDEO_SPELLINGS = ['ra2ts_l.bik', 'RA2TS_L.BIK', 'Ra2ts_l.bik', 'RA2TS_L.bik'];

export interface MixEntryReader {
  // One result per name: the entry's bytes, or null when the archive has none.
  readMixEntries(archive: Uint8Array, names: string[]): Array<Uint8Array | null>;
}

// WAV in, MP3 out (the media converter, loaded only when a theme archive is imported).
export interface AudioConverter {
  toMp3(wav: Uint8Array, name: string): Promise<Uint8Array>;
}

// Paletted sprite to PNG: every frame side by side, each at its offset.
export type SplashRenderer = (shp: Uint8Array, pal: Uint8Array) => Promise<Blob | Uint8Array>;

export interface MixImportContext {
  target: RealFileSystemDir;
  mix: MixEntryReader;
  engine: 'ra2' | 'yr';
  converter: () => Promise<AudioConverter>;
  renderSplash: SplashRenderer;
  progress(key: string, ...args: Array<string | number>): void;
  onSplash(image: Blob): void;
}

export const isThemeArchive = (name: string) => /^theme.*\.mix$/.test(name);

export function menuVideoName(engine: 'ra2' | 'yr'): string {
  return engine === 'yr' ? StorageFile.menuVideoExpansion : StorageFile.menuVideo;
}

export async function importMixFile(context: MixImportContext, fileName: string, bytes: Uint8Array): Promise<void> {
  const name = lookupKey(fileName);
  const theme = isThemeArchive(name);
  if (bytes.byteLength === 0) {
    if (theme) {
      log.warn(`${TAG} Mix file "${name}" is empty; skipped`);
      return;
    }
    throw new ChecksumError(`Mix file "${name}" is empty`, name);
  }
  if (theme) {
    await importMusic(context, name, bytes);
    return;
  }
  await context.target.writeFile(bytes, name);
  if (name === 'language.mix' || name === 'langmd.mix') await importMenuVideo(context, name, bytes);
  if (name.endsWith('ra2.mix')) await importSplash(context, bytes);
}

async function importMusic(context: MixImportContext, name: string, bytes: Uint8Array): Promise<void> {
  const tracks = MUSIC_DATABASE[name];
  if (!tracks) {
    log.warn(`${TAG} No music database entry for "${name}"; skipped`);
    return;
  }
  const entries = context.mix.readMixEntries(bytes, [...tracks]);
  const converter = await context.converter();
  const music = await context.target.getOrCreateDirectory(StorageFolder.music);
  for (const [index, track] of tracks.entries()) {
    context.progress('ts:import_importing_pg', Math.floor((index / tracks.length) * 100));
    const wav = entries[index];
    if (!wav) {
      log.warn(`${TAG} Music track "${track}" is not in "${name}"; skipped`);
      continue;
    }
    try {
      await music.writeFile(await converter.toMp3(wav, track), track.replace(/\.wav$/, '.mp3'));
    } catch (error) {
      log.warn(`${TAG} Music track "${track}" could not be converted; skipped`, error);
    }
  }
}

async function importMenuVideo(context: MixImportContext, name: string, bytes: Uint8Array): Promise<void> {
  context.progress('ts:import_importing_long', name);
  context.progress('ts:import_storing_video');
  const found = context.mix.readMixEntries(bytes, MENU_VIDEO_SPELLINGS).find((entry) => entry && entry.byteLength > 0);
  if (!found) {
    log.warn(`${TAG} The menu video is missing or empty in "${name}"`);
    return;
  }
  await context.target.writeFile(found, menuVideoName(context.engine));
}

async function importSplash(context: MixImportContext, bytes: Uint8Array): Promise<void> {
  const [local] = context.mix.readMixEntries(bytes, ['local.mix']);
  if (!local) throw new FileNotFoundError('File "local.mix" not found', { fileName: 'local.mix' });
  const [shp, pal] = context.mix.readMixEntries(local, ['glsl.shp', 'gls.pal']);
  if (!shp) throw new FileNotFoundError('File "glsl.shp" not found', { fileName: 'glsl.shp' });
  if (!pal) throw new FileNotFoundError('File "gls.pal" not found', { fileName: 'gls.pal' });
  const png = await context.renderSplash(shp, pal);
  const image = png instanceof Blob ? png : new Blob([png as BlobPart], { type: 'image/png' });
  await context.target.writeFile(image, StorageFile.splashImage);
  context.onSplash(image);
}
