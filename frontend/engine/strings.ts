// The page's handle on the engine's layered string table. Every text the
// player sees is looked up here by key; a key nobody defines comes back as
// the key itself, so a gap shows instead of a blank.
import { unwrap, type EngineClasses, type StringTableBinding } from './engine_module';

export type StringLayerName =
  'application-fallback' | 'retail-base' | 'retail-expansion' | 'profile' | 'application-override' | 'user' | 'runtime';

export interface StringMerge {
  added: number;
  newKeys: number;
}

export interface CsfMerge extends StringMerge {
  language: number;
  locale: string | null;
}

export interface StringCandidateInfo {
  text: string;
  layer: StringLayerName;
  file: string;
  archive: string;
}

export interface StringExplanation {
  requestedKey: string;
  lookupKey: string;
  found: boolean;
  winner: StringCandidateInfo | null;
  shadowed: StringCandidateInfo[];
}

// Lookups without arguments are answered from a cache on this side, emptied
// whenever the table changes: the HUD asks for the same labels every frame,
// and a crossing into the engine costs many times a Map lookup.
export class Strings {
  private readonly table: StringTableBinding;
  private readonly texts = new Map<string, string>();
  private readonly known = new Map<string, boolean>();

  constructor(engine: Pick<EngineClasses, 'StringTable'>) {
    this.table = new engine.StringTable();
  }

  // Reads CSF bytes into `layer`; throws CsfFormatError when the bytes are
  // not a CSF file.
  fromCsf(bytes: Uint8Array, layer: StringLayerName, file = '', archive = ''): CsfMerge {
    this.changed();
    return unwrap(this.table.mergeCsf(bytes, layer, file, archive)) as CsfMerge;
  }

  // Merges a locale file's flat {key: text} object into `layer`.
  fromJson(object: Record<string, unknown>, layer: StringLayerName, file = ''): StringMerge {
    this.changed();
    return unwrap(this.table.mergeEntries(object, layer, file)) as StringMerge;
  }

  setValue(key: string, text: string, layer: StringLayerName = 'runtime'): void {
    this.changed();
    unwrap(this.table.setValue(key, text, layer));
  }

  has(key: string): boolean {
    let known = this.known.get(key);
    if (known === undefined) {
      known = unwrap(this.table.has(key));
      this.known.set(key, known);
    }
    return known;
  }

  // The winning text; with arguments, formatted printf-style by the engine.
  get(key: string, ...args: Array<string | number>): string {
    if (args.length > 0) return unwrap(this.table.get(key, args));
    let text = this.texts.get(key);
    if (text === undefined) {
      text = unwrap(this.table.get(key, args));
      this.texts.set(key, text);
    }
    return text;
  }

  getKeys(): string[] {
    return JSON.parse(unwrap(this.table.getKeys())) as string[];
  }

  explain(key: string): StringExplanation {
    return unwrap(this.table.explain(key)) as StringExplanation;
  }

  private changed(): void {
    this.texts.clear();
    this.known.clear();
  }

  dispose(): void {
    this.changed();
    this.table.delete();
  }
}
