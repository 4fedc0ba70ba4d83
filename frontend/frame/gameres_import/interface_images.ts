// The interface pictures the menus' style sheets read, published as CSS
// variables on the root element once the game is mounted. Each is converted
// from the game's own files to a PNG data URL; a picture that fails is logged
// and left out.
import type { EngineClasses } from '../../engine/engine_module';
import { ImageDecoder, toDataUrl, type RgbaPicture } from '../../engine/images';
import { log } from '../log';

const TAG = '[GameRes]';
const ICON_SIZE = 24;

// The 24-pixel icon strip, in this order.
export const ICON_STRIP = [
  'wouref.pcx',
  'wodref.pcx',
  'wouact.pcx',
  'wodact.pcx',
  'dnarrowr.pcx',
  'dnarrowp.pcx',
  'uparrowr.pcx',
  'uparrowp.pcx',
  'sbgript.pcx',
  'sbgripm.pcx',
  'sbgripb.pcx',
  'trakgrip.pcx',
] as const;

const PCX_VARIABLES: ReadonlyArray<[string, string]> = [
  ['--res-cue-i', 'cue_i.pcx'],
  ['--res-cce-i', 'cce_i.pcx'],
  ['--res-cce-il', 'cce_il.pcx'],
  ['--res-cce-ir', 'cce_ir.pcx'],
];

export interface InterfaceImageSource {
  engine: Pick<EngineClasses, 'ImageDecoder'>;
  // Each file as the mounted content serves it; null when nothing does.
  readFiles(names: string[]): Array<Uint8Array | null>;
  // A PNG data URL of a picture.
  toUrl?(picture: RgbaPicture): string;
}

function strip(pictures: RgbaPicture[]): RgbaPicture {
  const width = ICON_SIZE * pictures.length;
  const data = new Uint8ClampedArray(width * ICON_SIZE * 4);
  pictures.forEach((picture, index) => {
    for (let y = 0; y < Math.min(ICON_SIZE, picture.height); y++) {
      for (let x = 0; x < Math.min(ICON_SIZE, picture.width); x++) {
        const from = (y * picture.width + x) * 4;
        data.set(picture.data.subarray(from, from + 4), (y * width + index * ICON_SIZE + x) * 4);
      }
    }
  });
  return { width, height: ICON_SIZE, data };
}

// The variables' values, by name.
export function interfaceImages(source: InterfaceImageSource): Map<string, string> {
  const toUrl = source.toUrl ?? ((picture: RgbaPicture) => toDataUrl(picture));
  const decoder = new ImageDecoder(source.engine);
  const out = new Map<string, string>();
  const attempt = (variable: string, make: () => RgbaPicture | undefined) => {
    try {
      const picture = make();
      if (picture) out.set(variable, `url("${toUrl(picture)}")`);
    } catch (error) {
      log.warn(`${TAG} Interface image ${variable} could not be made; left out`, error);
    }
  };
  const read = (name: string) => {
    const [bytes] = source.readFiles([name]);
    if (!bytes) throw new Error(`File "${name}" not found`);
    return bytes;
  };
  try {
    attempt('--res-icons-24', () => strip(ICON_STRIP.map((name) => decoder.pcx(read(name)))));
    attempt('--res-dlg-bgn', () => {
      const [dialogN] = source.readFiles(['dialogn.pal']);
      return decoder.shpSheet(read('pudlgbgn.shp'), dialogN ?? read('dialog.pal'), 'pudlgbgn.shp');
    });
    attempt('--res-mnbttn', () => decoder.shpSheet(read('mnbttn.shp'), read('mainbttn.pal'), 'mnbttn.shp'));
    for (const [variable, name] of PCX_VARIABLES) attempt(variable, () => decoder.pcx(read(name)));
  } finally {
    decoder.dispose();
  }
  return out;
}
