// The part of the general options (local key "_r_opts_v3") that the boot
// needs: the preferred resolution. The options' full record belongs to the
// settings screen; an unreadable value leaves the defaults.
//
// The stored value is the options' comma-separated fields; the third is the
// graphics record in Base64, itself comma-separated: models, shadows,
// resolution ("<width>x<height>", empty for fit-to-window), frame limit,
// schema version.
import { log } from './log';
import type { Size } from './viewport';

export const GENERAL_OPTIONS_KEY = '_r_opts_v3';

export interface BootOptions {
  resolution?: Size;
}

const GRAPHICS_FIELD = 2;
const RESOLUTION_FIELD = 2;

function decodeBase64(text: string): string {
  const binary = atob(text);
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return new TextDecoder().decode(bytes);
}

// The preferred resolution from a stored options value; nothing for
// fit-to-window or when the graphics record is missing. Throws when the value
// cannot be read.
export function preferredResolution(stored: string): Size | undefined {
  const graphics = stored.split(',')[GRAPHICS_FIELD]?.trim();
  if (!graphics) return undefined;
  const resolution = decodeBase64(graphics).split(',')[RESOLUTION_FIELD]?.trim();
  if (!resolution) return undefined;
  const match = /^(\d+)x(\d+)$/.exec(resolution);
  if (!match) throw new Error(`Unreadable resolution "${resolution}"`);
  const width = Number(match[1]);
  const height = Number(match[2]);
  return width > 0 && height > 0 ? { width, height } : undefined;
}

export function readBootOptions(storage: Pick<Storage, 'getItem'> | undefined): BootOptions {
  try {
    const text = storage?.getItem(GENERAL_OPTIONS_KEY);
    if (!text) return {};
    const resolution = preferredResolution(text);
    return resolution ? { resolution } : {};
  } catch (error) {
    log.warn('[Application] Could not read the general options; using defaults', error);
    return {};
  }
}
