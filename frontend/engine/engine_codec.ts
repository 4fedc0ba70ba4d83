// The page's half of the door's bulk encoding (engine/door_codec.h): values
// of many items go to the engine as one packed buffer, and come back as one
// JSON text, so that a call costs one crossing whatever the number of items.
//
// Packed buffer: unsigned 32-bit little-endian numbers, and texts written as
// their UTF-8 byte length followed by the bytes.

const encoder = new TextEncoder();

export class PackedWriter {
  private bytes = new Uint8Array(4096);
  private view = new DataView(this.bytes.buffer);
  private length = 0;

  number(value: number): void {
    this.reserve(4);
    this.view.setUint32(this.length, value, true);
    this.length += 4;
  }

  text(value: string): void {
    // UTF-8 takes at most three bytes per UTF-16 unit.
    this.reserve(4 + value.length * 3);
    const { written } = encoder.encodeInto(value, this.bytes.subarray(this.length + 4));
    this.view.setUint32(this.length, written, true);
    this.length += 4 + written;
  }

  finish(): Uint8Array {
    return this.bytes.subarray(0, this.length);
  }

  private reserve(n: number): void {
    if (this.length + n <= this.bytes.length) return;
    let size = this.bytes.length * 2;
    while (size < this.length + n) size *= 2;
    const grown = new Uint8Array(size);
    grown.set(this.bytes.subarray(0, this.length));
    this.bytes = grown;
    this.view = new DataView(grown.buffer);
  }
}

// INI data for serializeIni: the array-of-sections form or a plain object,
// read with exactly the engine's rules (ini_bindings.cpp): a member that is a
// text, a list (items as String() writes them), a plain object (a
// subsection) or anything else (skipped by the writer).
const enum IniNodeKind {
  Text = 0,
  List = 1,
  Object = 2,
  Other = 3,
}

const textOf = (v: unknown): string => (typeof v === 'string' ? v : String(v));
const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  v !== null && typeof v === 'object' && !Array.isArray(v);

function writeMember(out: PackedWriter, name: string, value: unknown): void {
  if (typeof value === 'string') {
    out.number(IniNodeKind.Text);
    out.text(name);
    out.text(value);
  } else if (Array.isArray(value)) {
    out.number(IniNodeKind.List);
    out.text(name);
    out.number(value.length);
    for (const item of value) out.text(textOf(item));
  } else if (isPlainObject(value)) {
    writeObject(out, name, value);
  } else {
    out.number(IniNodeKind.Other);
    out.text(name);
  }
}

function writeObject(out: PackedWriter, name: string, object: Record<string, unknown>): void {
  const entries = Object.entries(object);
  out.number(IniNodeKind.Object);
  out.text(name);
  out.number(entries.length);
  for (const [key, value] of entries) writeMember(out, key, value);
}

function writeSection(out: PackedWriter, section: unknown): void {
  if (!isPlainObject(section)) {
    out.number(IniNodeKind.Other);
    out.text(typeof section === 'string' ? section : '');
    return;
  }
  const members: Array<[string, unknown]> = [];
  const subsections: unknown[] = [];
  if (Array.isArray(section.entries)) {
    for (const entry of section.entries) {
      if (isPlainObject(entry)) members.push([textOf(entry.key), entry.value]);
    }
  }
  if (Array.isArray(section.sections)) {
    for (const sub of section.sections) if (isPlainObject(sub)) subsections.push(sub);
  }
  out.number(IniNodeKind.Object);
  out.text(textOf(section.name));
  out.number(members.length + subsections.length);
  for (const [key, value] of members) writeMember(out, key, value);
  for (const sub of subsections) writeSection(out, sub);
}

export function packIniData(data: unknown): Uint8Array {
  const out = new PackedWriter();
  if (Array.isArray(data)) {
    out.number(IniNodeKind.Object);
    out.text('');
    out.number(data.length);
    for (const section of data) writeSection(out, section);
  } else if (isPlainObject(data)) {
    writeObject(out, '', data);
  } else {
    out.number(IniNodeKind.Other);
    out.text('');
  }
  return out.finish();
}
