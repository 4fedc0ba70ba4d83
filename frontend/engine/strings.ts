// The page's handle on the engine's layered string table. Every text the
// player sees is looked up here by key; a key nobody defines comes back as
// the key itself, so a gap shows instead of a blank.
import { unwrap, type EngineClasses, type StringTableBinding } from './engine_module';

export type StringLayerName =
  | 'application-fallback'
  | 'retail-base'
  | 'retail-expansion'
  | 'profile'
  | 'application-override'
  | 'user'
  | 'runtime';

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

export class Strings {
  private readonly table: StringTableBinding;

  constructor(engine: Pick<EngineClasses, 'StringTable'>) {
    this.table = new engine.StringTable();
  }

  // Reads CSF bytes into `layer`; throws CsfFormatError when the bytes are
  // not a CSF file.
  fromCsf(bytes: Uint8Array, layer: StringLayerName, file = '', archive = ''): CsfMerge {
    return unwrap(this.table.mergeCsf(bytes, layer, file, archive)) as CsfMerge;
  }

  // Merges a locale file's flat {key: text} object into `layer`.
  fromJson(object: Record<string, unknown>, layer: StringLayerName, file = ''): StringMerge {
    return unwrap(this.table.mergeEntries(object, layer, file)) as StringMerge;
  }

  setValue(key: string, text: string, layer: StringLayerName = 'runtime'): void {
    unwrap(this.table.setValue(key, text, layer));
  }

  has(key: string): boolean {
    return unwrap(this.table.has(key));
  }

  // The winning text; with arguments, formatted printf-style by the engine.
  get(key: string, ...args: Array<string | number>): string {
    return unwrap(this.table.get(key, args));
  }

  getKeys(): string[] {
    return unwrap(this.table.getKeys()) as string[];
  }

  explain(key: string): StringExplanation {
    return unwrap(this.table.explain(key)) as StringExplanation;
  }

  dispose(): void {
    this.table.delete();
  }
}
