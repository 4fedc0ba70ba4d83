// Writes js_number_cases.txt: what JavaScript itself gives for number texts and
// Number() parsing, for the engine's tests to compare against.
// Run: node tests/data/golden/gen_js_number_cases.mjs > tests/data/golden/js_number_cases.txt
const view = new DataView(new ArrayBuffer(8));
const bitsOf = (d) => {
  view.setFloat64(0, d);
  return view.getBigUint64(0).toString(16).padStart(16, '0');
};
const fromBits = (b) => {
  view.setBigUint64(0, b);
  return view.getFloat64(0);
};
// A small deterministic generator (xorshift64*) so the file is reproducible.
let state = 0x9e3779b97f4a7c15n;
const next64 = () => {
  state ^= state >> 12n;
  state ^= (state << 25n) & 0xffffffffffffffffn;
  state ^= state >> 27n;
  return (state * 0x2545f4914f6cdd1dn) & 0xffffffffffffffffn;
};
const nextInt = (n) => Number(next64() % BigInt(n));

const doubles = [0, -0, 0.1, 0.2, 0.3, 1 / 3, 2 / 3, 1e21, 1e-7, 1e-6, 123456789012345680000, 5e-324,
  1.7976931348623157e308, 2.2250738585072014e-308, 2.225073858507201e-308, 9007199254740991, 9007199254740992,
  9007199254740993, 1e20, 1e22, 1e23, 0.000001, 0.0000001, 123e-20, 1.5, -1.5, 100, 1e300, 4.35, 0.1 + 0.2,
  5e-7, 1.2e-6, 2 ** 53 + 2, 2 ** 63, 2 ** 64, 2 ** -1022, 2 ** -1074 * 3, Number.EPSILON, Math.PI, Math.E,
  -123.456, 1e16, 12345678.9, 0.5, 255, 4294967295, 4294967296, -2147483648, 1e-323, 9.5e-322];
for (let e = -330; e <= 310; e++) {
  doubles.push(Number(`1e${e}`), Number(`9.999999999999999e${e}`), Number(`5e${e}`));
}
for (let e = -1074; e <= 1023; e += 7) doubles.push(2 ** e, 2 ** e * 1.5);
for (let i = 0; i < 3000; i++) {
  const d = fromBits(next64());
  if (Number.isFinite(d)) doubles.push(d);
}
for (let i = 0; i < 1500; i++) {
  // Short decimals: the common case in hashes (k / 10^d).
  doubles.push(nextInt(1000000) / 10 ** nextInt(8));
  doubles.push(nextInt(100000) * 10 ** (nextInt(40) - 20));
}
const lines = [];
for (const d of doubles) lines.push(`N ${bitsOf(d)} ${String(d)}`);

const texts = ['', ' ', '0', '-0', '+0', '00', '007', '1.', '.5', '-.5', '+.5', '.', '+', '-', '1e', '1e+', '1e5',
  '1E5', '1e-5', '1.5e+3', '  12  ', '\t\n\v\f\r 12 \u00a0\ufeff\u2028\u2029\u3000\u1680\u2000\u200a\u202f\u205f',
  '\u200b12', '12abc', 'abc', 'Infinity', '-Infinity', '+Infinity', 'infinity', 'INFINITY', 'Infinityx', 'NaN',
  '0x10', '0X1f', '0xg', '0x', '-0x10', '+0x10', '0o17', '0O18', '0b101', '0B2', '0b', '0x1fffffffffffff',
  '0x20000000000001', '0x20000000000003', '0xfffffffffffffbff', '0xfffffffffffffc00', '0x' + 'f'.repeat(256),
  '0x' + 'f'.repeat(300), '1_000', '1,5', '1 2', '1e1000', '-1e1000', '1e-1000', '1e99999999999999999999',
  '0.' + '0'.repeat(400) + '1e400', '1' + '0'.repeat(400) + 'e-400', '2.2250738585072011e-308',
  '2.4703282292062327e-324', '2.4703282292062328e-324', '4.9406564584124654e-324', '1.7976931348623158e308',
  '1.7976931348623159e308', '9007199254740993', '9007199254740992.5', '9007199254740993.0000000001',
  '123456789012345678901234567890', '0.1e1', '1.e1', '.e1', '0e0', '-0e0', '0.0000000000000000001',
  '١٢', '12\u0000', '5e-324', '1e-7', '0x0', '00x1', '0.5', '1.7976931348623157e308'];
for (let i = 0; i < 400; i++) {
  // Long decimal texts around halfway points.
  const digits = Array.from({ length: 1 + nextInt(30) }, () => nextInt(10)).join('');
  texts.push(`${digits.slice(0, 1)}.${digits.slice(1)}e${nextInt(640) - 330}`);
}
for (const t of texts) lines.push(`P ${bitsOf(Number(t))} ${JSON.stringify(t)}`);
console.log(lines.join('\n'));
