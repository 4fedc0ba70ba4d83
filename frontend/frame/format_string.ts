// formatString: the page's own small placeholder filler. For each value in
// turn, the first remaining "%s" or "%d" (any case) becomes the value; a value
// never takes part in a later replacement.
export function formatString(text: string, ...values: unknown[]): string {
  let out = '';
  let rest = text;
  for (const value of values) {
    const match = /%[sd]/i.exec(rest);
    if (!match) break;
    out += rest.slice(0, match.index) + String(value);
    rest = rest.slice(match.index + 2);
  }
  return out + rest;
}
