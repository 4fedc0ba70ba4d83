// Pictures of the game for the page: SHP sprites drawn with a palette and PCX
// pictures, decoded by the engine to RGBA and handed to the platform as a
// canvas, a data URL or a PNG blob. Decoding stays in C++; this module only
// copies the engine's result out of its memory and paints it.
import { unwrap } from './engine_module';
import type { DoorResult, EngineClasses, ImageDecoderBinding, RgbaResult, ShpDescription } from './engine_module';

export { PcxError } from './engine_module';

// An RGBA picture owned by the page (a copy, safe to keep).
export interface RgbaPicture {
  width: number;
  height: number;
  data: Uint8ClampedArray<ArrayBuffer>;
}

function copied(result: DoorResult<RgbaResult>): RgbaPicture {
  const picture = unwrap(result);
  // The engine's view goes stale at its next call or when its memory grows: copy now.
  return { width: picture.width, height: picture.height, data: new Uint8ClampedArray(picture.pixels) };
}

export class ImageDecoder {
  private readonly decoder: ImageDecoderBinding;

  constructor(engine: Pick<EngineClasses, 'ImageDecoder'>) {
    this.decoder = new engine.ImageDecoder();
  }

  describeShp(shp: Uint8Array, name = 'image.shp'): ShpDescription {
    return unwrap(this.decoder.describeShp(shp, name));
  }

  // One frame of a sprite; index 0 of the palette is transparent. Throws
  // "Image index out of bounds (...)" for a frame the sprite does not have.
  shpFrame(shp: Uint8Array, palette: Uint8Array, frame: number, name = 'image.shp'): RgbaPicture {
    if (!Number.isInteger(frame) || frame < 0) throw new RangeError(`Invalid frame index ${frame}`);
    return copied(this.decoder.decodeShp(shp, palette, frame, name));
  }

  // Every frame side by side, each at its offset inside the sprite's frame size.
  shpSheet(shp: Uint8Array, palette: Uint8Array, name = 'image.shp'): RgbaPicture {
    return copied(this.decoder.decodeShp(shp, palette, -1, name));
  }

  // Throws PcxError with the reader's message ("Not a PCX File", ...).
  pcx(bytes: Uint8Array): RgbaPicture {
    return copied(this.decoder.decodePcx(bytes));
  }

  dispose(): void {
    this.decoder.delete();
  }
}

// A sprite rendered with a palette into one picture, all frames side by side
// (the splash picture and the menu images are made this way).
export function renderSpriteSheet(
  engine: Pick<EngineClasses, 'ImageDecoder'>,
  shp: Uint8Array,
  palette: Uint8Array,
  name?: string,
): RgbaPicture {
  const decoder = new ImageDecoder(engine);
  try {
    return decoder.shpSheet(shp, palette, name);
  } finally {
    decoder.dispose();
  }
}

export function toCanvas(picture: RgbaPicture, doc: Document = document): HTMLCanvasElement {
  const canvas = doc.createElement('canvas');
  canvas.width = picture.width;
  canvas.height = picture.height;
  if (picture.width > 0 && picture.height > 0) {
    const context = canvas.getContext('2d');
    if (!context) throw new Error('Canvas 2D context is not available');
    context.putImageData(new ImageData(picture.data, picture.width, picture.height), 0, 0);
  }
  return canvas;
}

export function toDataUrl(picture: RgbaPicture, doc: Document = document): string {
  return toCanvas(picture, doc).toDataURL('image/png');
}

export function toPngBlob(picture: RgbaPicture, doc: Document = document): Promise<Blob> {
  const canvas = toCanvas(picture, doc);
  return new Promise((resolve, reject) => {
    canvas.toBlob(
      (blob) => (blob ? resolve(blob) : reject(new Error('Could not encode the picture as PNG'))),
      'image/png',
    );
  });
}
