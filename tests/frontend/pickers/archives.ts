// Archives made by the tests themselves: the 7-Zip reader (7z-wasm) packs a
// folder tree, and a small stored-ZIP writer makes entries no packer would
// write (traversal, control characters).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import type { SevenZipModule, SevenZipModuleOptions } from '7z-wasm';
import type { SevenZipFactory } from '../../../frontend/frame/pickers';

const require = createRequire(import.meta.url);
const packageDir = dirname(require.resolve('7z-wasm/package.json'));
const wasmBinary = readFileSync(join(packageDir, '7zz.wasm'));
const factory = require(join(packageDir, '7zz.umd.js')) as (options: Partial<SevenZipModuleOptions>) => Promise<SevenZipModule>;

// Readers for the unpacker, with the binary handed over (no fetch in Node);
// `created` counts them.
export const readers = { created: 0 };
export const nodeReader: SevenZipFactory = (options) => {
  readers.created++;
  return factory({ ...options, wasmBinary: wasmBinary.buffer.slice(wasmBinary.byteOffset, wasmBinary.byteOffset + wasmBinary.byteLength) as ArrayBuffer });
};

export type Tree = Record<string, string | Uint8Array | { link: string }>;

// Packs `tree` (paths below one folder) with 7-Zip; `format` "zip" or "7z".
export async function pack(tree: Tree, format: 'zip' | '7z'): Promise<Uint8Array> {
  const sz = await factory({ wasmBinary: wasmBinary.buffer.slice(0) as ArrayBuffer, stdin: () => null as unknown as number, print: () => {}, printErr: () => {} });
  sz.FS.mkdir('/src');
  for (const [path, content] of Object.entries(tree)) {
    const segments = path.split('/');
    for (let n = 1; n < segments.length; n++) {
      const dir = `/src/${segments.slice(0, n).join('/')}`;
      try {
        sz.FS.mkdir(dir);
      } catch {
        // exists
      }
    }
    if (typeof content === 'object' && 'link' in content) sz.FS.symlink(content.link, `/src/${path}`);
    else sz.FS.writeFile(`/src/${path}`, content);
  }
  sz.FS.chdir('/src');
  sz.callMain(['a', '-snl', `-t${format}`, `/out.${format}`, ...sz.FS.readdir('/src').filter((n) => n !== '.' && n !== '..')]);
  return sz.FS.readFile(`/out.${format}`);
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// A ZIP of stored entries, names taken as they are.
export function storedZip(entries: Record<string, string>): Uint8Array {
  const parts: number[] = [];
  const central: number[] = [];
  const u16 = (a: number[], v: number) => a.push(v & 255, (v >>> 8) & 255);
  const u32 = (a: number[], v: number) => a.push(v & 255, (v >>> 8) & 255, (v >>> 16) & 255, (v >>> 24) & 255);
  for (const [name, text] of Object.entries(entries)) {
    const nameBytes = new TextEncoder().encode(name);
    const data = new TextEncoder().encode(text);
    const crc = crc32(data);
    const offset = parts.length;
    u32(parts, 0x04034b50); u16(parts, 20); u16(parts, 0x800); u16(parts, 0); u16(parts, 0); u16(parts, 0);
    u32(parts, crc); u32(parts, data.length); u32(parts, data.length); u16(parts, nameBytes.length); u16(parts, 0);
    parts.push(...nameBytes, ...data);
    u32(central, 0x02014b50); u16(central, 20); u16(central, 20); u16(central, 0x800); u16(central, 0); u16(central, 0); u16(central, 0);
    u32(central, crc); u32(central, data.length); u32(central, data.length); u16(central, nameBytes.length);
    u16(central, 0); u16(central, 0); u16(central, 0); u16(central, 0); u32(central, 0); u32(central, offset);
    central.push(...nameBytes);
  }
  const start = parts.length;
  parts.push(...central);
  u32(parts, 0x06054b50); u16(parts, 0); u16(parts, 0);
  u16(parts, Object.keys(entries).length); u16(parts, Object.keys(entries).length);
  u32(parts, central.length); u32(parts, start); u16(parts, 0);
  return new Uint8Array(parts);
}
