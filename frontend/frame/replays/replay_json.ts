// The JSON that replays carry (game options, captured states) is written from
// page values after a conversion that keeps only data: members without a
// value (undefined or null) and members that hold code (functions) are left
// out, byte arrays and other typed arrays become arrays of numbers, and a
// member that refers back to one of its own containers is left out, so a
// reference cycle never makes the text fail.
export function toReplayData(value: unknown): unknown {
  return convert(value, []);
}

export function replayJson(value: unknown): string {
  return JSON.stringify(toReplayData(value) ?? null);
}

function convert(value: unknown, ancestors: object[]): unknown {
  if (value === null || value === undefined || typeof value === 'function' || typeof value === 'symbol')
    return undefined;
  if (typeof value === 'bigint') return Number(value);
  if (typeof value !== 'object') return value;
  if (ArrayBuffer.isView(value) && !(value instanceof DataView))
    return Array.from(value as unknown as ArrayLike<number>);
  if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
  if (ancestors.includes(value)) return undefined;
  const inner = [...ancestors, value];
  const toJson = (value as { toJSON?: unknown }).toJSON;
  if (typeof toJson === 'function') return convert((toJson as () => unknown).call(value), ancestors);
  if (Array.isArray(value)) return value.map((item) => convert(item, inner) ?? null);
  const out: Record<string, unknown> = {};
  for (const [key, member] of Object.entries(value)) {
    const converted = convert(member, inner);
    if (converted !== undefined) out[key] = converted;
  }
  return out;
}
