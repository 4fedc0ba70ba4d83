// Writes hash_filename_cases.txt: MIX name hashes computed in JavaScript (with
// the page's own toUpperCase) for the engine's tests to compare against, and a
// checksum of toUpperCase over every code point.
// Run: node tests/data/golden/gen_hash_filename_cases.mjs > tests/data/golden/hash_filename_cases.txt
const table = new Uint32Array(256);
for (let i = 0; i < 256; i++) {
  let c = i;
  for (let k = 0; k < 8; k++) c = c & 1 ? (c >>> 1) ^ 0xedb88320 : c >>> 1;
  table[i] = c >>> 0;
}
const crc = (bytes) => {
  let c = 0xffffffff;
  for (const b of bytes) c = (c >>> 8) ^ table[(c ^ b) & 0xff];
  return (c ^ 0xffffffff) >>> 0;
};
const hashFilename = (name) => {
  let s = name.toUpperCase();
  const length = s.length;
  if (length % 4) {
    s += String.fromCharCode(length % 4);
    const filler = s[4 * Math.floor(length / 4)];
    for (let i = 0; i < 3 - (length % 4); i++) s += filler;
  }
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i) & 0xff;
  return crc(bytes);
};
const hex = (n) => n.toString(16).padStart(8, '0');

// FNV-1a over the UTF-16 units of every code point's upper case, in order.
let h = 2166136261;
for (let c = 0; c <= 0x10ffff; c++) {
  if (c >= 0xd800 && c <= 0xdfff) continue;
  const u = String.fromCodePoint(c).toUpperCase();
  for (let i = 0; i < u.length; i++) h = Math.imul(h ^ u.charCodeAt(i), 16777619) >>> 0;
}
const lines = [`U ${hex(h)}`];

const names = ['a', 'ab', 'abc', 'abcd', 'abcde', 'abcdef', 'abcdefg', 'abcdefgh', 'abcdefghi', 'rules.ini',
  'rulesmd.ini', 'artmd.ini', 'ra2.mix', 'language.mix', 'local.mix', 'cache.mix', 'conquer.mix', 'isotemp.mix',
  'radary.pal', 'unittem.pal', 'mouse.sha', 'gtnk.vxl', 'gtnk.hva', 'clat01.tem', 'mpmodestk.ini', 'cameotk.mix',
  'ra2.csf', 'audio.idx', 'audio.bag', 'Tiberian Sun.map', 'x.y', '', 'straße.shp', 'café', 'ﬁle', 'Ǆx', 'ᾳbc',
  '語', '日本語.mix', 'ŉ', 'ﬀﬁﬂ', 'İstanbul', 'ıi', 'ǰ', '😀.pcx', 'a😀', 'Ω', 'µ', 'ÿ', 'ß', 'ßß', 'ßßß'];
for (let c = 0x80; c <= 0x24f; c++) names.push(String.fromCodePoint(c) + 'z.shp');
for (const n of names) lines.push(`H ${hex(hashFilename(n))} ${JSON.stringify(n)}`);
console.log(lines.join('\n'));
