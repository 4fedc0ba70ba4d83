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
const factory = require(join(packageDir, '7zz.umd.js')) as (
  options: Partial<SevenZipModuleOptions>,
) => Promise<SevenZipModule>;

// Readers for the unpacker, with the binary handed over (no fetch in Node);
// `created` counts them.
export const readers = { created: 0 };
export const nodeReader: SevenZipFactory = (options) => {
  readers.created++;
  return factory({
    ...options,
    wasmBinary: wasmBinary.buffer.slice(
      wasmBinary.byteOffset,
      wasmBinary.byteOffset + wasmBinary.byteLength,
    ) as ArrayBuffer,
  });
};

export type Tree = Record<string, string | Uint8Array | { link: string }>;

// Packs `tree` (paths below one folder) with 7-Zip in `format`.
export async function pack(tree: Tree, format: 'zip' | '7z' | 'tar'): Promise<Uint8Array> {
  const sz = await factory({
    wasmBinary: wasmBinary.buffer.slice(0) as ArrayBuffer,
    stdin: () => null as unknown as number,
    print: () => {},
    printErr: () => {},
  });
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
  sz.callMain([
    'a',
    '-snl',
    `-t${format}`,
    `/out.${format}`,
    ...sz.FS.readdir('/src').filter((n) => n !== '.' && n !== '..'),
  ]);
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
    u32(parts, 0x04034b50);
    u16(parts, 20);
    u16(parts, 0x800);
    u16(parts, 0);
    u16(parts, 0);
    u16(parts, 0);
    u32(parts, crc);
    u32(parts, data.length);
    u32(parts, data.length);
    u16(parts, nameBytes.length);
    u16(parts, 0);
    parts.push(...nameBytes, ...data);
    u32(central, 0x02014b50);
    u16(central, 20);
    u16(central, 20);
    u16(central, 0x800);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u32(central, crc);
    u32(central, data.length);
    u32(central, data.length);
    u16(central, nameBytes.length);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u32(central, 0);
    u32(central, offset);
    central.push(...nameBytes);
  }
  const start = parts.length;
  parts.push(...central);
  u32(parts, 0x06054b50);
  u16(parts, 0);
  u16(parts, 0);
  u16(parts, Object.keys(entries).length);
  u16(parts, Object.keys(entries).length);
  u32(parts, central.length);
  u32(parts, start);
  u16(parts, 0);
  return new Uint8Array(parts);
}

// A RAR (the 1.5 to 4 format) of stored entries, the one RAR layout that can
// be written without the non-free packer: a marker, the archive header and
// one file header per entry, each header checked by the low half of its CRC-32.
export function storedRar(entries: Record<string, string>): Uint8Array {
  const out: number[] = [0x52, 0x61, 0x72, 0x21, 0x1a, 0x07, 0x00];
  const u16 = (a: number[], v: number) => a.push(v & 255, (v >>> 8) & 255);
  const u32 = (a: number[], v: number) => a.push(v & 255, (v >>> 8) & 255, (v >>> 16) & 255, (v >>> 24) & 255);
  const header = (body: number[]) => {
    u16(out, crc32(new Uint8Array(body)) & 0xffff);
    out.push(...body);
  };
  // Archive header: type 0x73, no flags, 13 bytes, six reserved bytes.
  header([0x73, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0]);
  for (const [name, text] of Object.entries(entries)) {
    const nameBytes = new TextEncoder().encode(name);
    const data = new TextEncoder().encode(text);
    const body: number[] = [0x74];
    u16(body, 0x8000); // data follows the header
    u16(body, 32 + nameBytes.length);
    u32(body, data.length); // packed
    u32(body, data.length); // unpacked
    body.push(3); // host: Unix
    u32(body, crc32(data));
    u32(body, 0x5a210000); // a DOS time in 2025
    body.push(20, 0x30); // version 2.0, stored
    u16(body, nameBytes.length);
    u32(body, 0o100644 << 0);
    body.push(...nameBytes);
    header(body);
    out.push(...data);
  }
  header([0x7b, 0, 0x40, 7, 0]); // end of archive
  return new Uint8Array(out);
}
