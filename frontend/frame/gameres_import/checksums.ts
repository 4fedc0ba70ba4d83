// The retail checksum check of `ra2.mix` and `multi.mix`: CRC-32 of the whole
// file, written in upper-case hexadecimal without leading zeros.
//
// The accepted values of the retail releases are not known to us, and a
// guessed value would refuse every real installation, so the shipped table is
// empty: a name without accepted values passes with an information log. The
// check itself runs in full wherever values are given (the tests set them).
import { log } from '../log';
import { ChecksumError } from './errors';

const TAG = '[GameRes]';
const CHUNK = 4 * 1024 * 1024;

export type ChecksumTable = Readonly<Record<string, readonly number[]>>;

export const RETAIL_CHECKSUMS: ChecksumTable = {
  'ra2.mix': [],
  'multi.mix': [],
};

export type Crc32Continue = (crc: number, chunk: Uint8Array) => number;

export function crcText(crc: number): string {
  return (crc >>> 0).toString(16).toUpperCase();
}

// Reads the file in chunks, so a 300 MB archive is never held whole.
export async function fileCrc32(file: Blob, crc32Continue: Crc32Continue): Promise<number> {
  let crc = 0;
  for (let offset = 0; offset < file.size; offset += CHUNK) {
    crc = crc32Continue(crc, new Uint8Array(await file.slice(offset, offset + CHUNK).arrayBuffer()));
  }
  return crc >>> 0;
}

// Throws ChecksumError on a mismatch unless `lenient` (a mod is active or
// served files are in use), which only logs it.
export async function checkRetailChecksum(
  name: string,
  file: Blob,
  crc32Continue: Crc32Continue,
  options: { table?: ChecksumTable; lenient?: boolean } = {},
): Promise<void> {
  const accepted = (options.table ?? RETAIL_CHECKSUMS)[name] ?? [];
  if (accepted.length === 0) {
    log.info(`${TAG} No known retail checksums for "${name}"; the file is accepted as it is`);
    return;
  }
  const crc = await fileCrc32(file, crc32Continue);
  if (accepted.some((value) => value >>> 0 === crc)) return;
  const message = `Checksum mismatch for "${name}" (size: ${file.size}). Checksum "${crcText(crc)}" doesn't match known values: ${accepted.map(crcText).join(', ')}`;
  if (options.lenient) {
    log.info(`${TAG} ${message}`);
    return;
  }
  throw new ChecksumError(message, name);
}
