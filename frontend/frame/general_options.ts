// The part of the general options (local key "_r_opts_v3") that the boot
// needs: the preferred resolution. The options' full record belongs to the
// settings screen; an unreadable value leaves the defaults.
import { log } from './log';
import type { Size } from './viewport';

export const GENERAL_OPTIONS_KEY = '_r_opts_v3';

export interface BootOptions {
  resolution?: Size;
}

export function readBootOptions(storage: Pick<Storage, 'getItem'> | undefined): BootOptions {
  try {
    const text = storage?.getItem(GENERAL_OPTIONS_KEY);
    if (!text) return {};
    const parsed = JSON.parse(text) as { resolution?: { width?: unknown; height?: unknown } | null };
    const width = Number(parsed?.resolution?.width);
    const height = Number(parsed?.resolution?.height);
    if (Number.isFinite(width) && Number.isFinite(height) && width > 0 && height > 0) {
      return { resolution: { width, height } };
    }
    return {};
  } catch (error) {
    log.warn('[Application] Could not read the general options; using defaults', error);
    return {};
  }
}
