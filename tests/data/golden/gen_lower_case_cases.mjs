// Writes lower_case_cases.txt: lower-casing as the page does it
// (toLocaleLowerCase('en-US')), for the engine's tests to compare against.
//   L <fnv>          every code point on its own
//   S <fnv>          every code point around a capital sigma: c+"Σ", "A"+c+"Σ",
//                    "AΣ"+c and "AΣ"+c+"a" (cased, case-ignorable or neither)
//   C <json> <json>  named cases, input and lower case, tab-separated
// Each checksum is FNV-1a over the UTF-16 units of the results, in order.
// Run: node tests/data/golden/gen_lower_case_cases.mjs > tests/data/golden/lower_case_cases.txt
const lower = (s) => s.toLocaleLowerCase('en-US');
const hex = (n) => n.toString(16).padStart(8, '0');
const fnv = (h, s) => {
  for (let i = 0; i < s.length; i++) h = Math.imul(h ^ s.charCodeAt(i), 16777619) >>> 0;
  return h;
};

let single = 2166136261;
let sigma = 2166136261;
for (let c = 0; c <= 0x10ffff; c++) {
  if (c >= 0xd800 && c <= 0xdfff) continue;
  const s = String.fromCodePoint(c);
  single = fnv(single, lower(s));
  for (const t of [s + 'Σ', 'A' + s + 'Σ', 'AΣ' + s, 'AΣ' + s + 'a']) sigma = fnv(sigma, lower(t));
}
const lines = [`L ${hex(single)}`, `S ${hex(sigma)}`];

const names = ['RULESMD.INI', 'Ünïcode/ÄRT.INI', 'İSTANBUL.MAP', 'ß', 'ẞ', 'STRASSE', 'КАРТЫ/ГОРОД.MAP', 'ΟΔΟΣ',
  'ΟΔΟΣ/ΑΣ.MIX', 'ΟΔΟΣ.MIX', 'Σ', 'ΣΣ', 'ΑΣΣ', "Α'Σ", "ΑΣ'", "ΑΣ'Α", 'Α\u0301Σ', 'ΑΣ\u0301', '1Σ', 'Α Σ',
  '\u{10400}Σ', 'ΑΣ\u{10400}', 'Α\u{1D167}Σ', 'Α\ud800Σ', '\u0345Σ', 'Ω', 'K', 'Å', 'ǅ', 'Ⅻ', 'Ⓐ', 'Ａ', '\u{10400}',
  '\u{1E900}', 'ÀÉÎÕÜÇÑ', 'ÿŸ'];
for (const n of names) lines.push(`C\t${JSON.stringify(n)}\t${JSON.stringify(lower(n))}`);
console.log(lines.join('\n'));
