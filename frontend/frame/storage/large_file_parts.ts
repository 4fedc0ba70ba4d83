// Files larger than one part are kept as "<name>.part000", "<name>.part001"
// and so on, each PART_SIZE bytes except the last, because some storages
// refuse or stall on single files of several GiB. Readers never see the
// parts: RealFileSystemDir joins them into one file under the asked name.

export const PART_SIZE = 268_435_456; // 256 MiB

const PART_SUFFIX = /\.part(\d{3})$/i;

export function partName(name: string, index: number): string {
  return `${name}.part${String(index).padStart(3, '0')}`;
}

// The name of the whole file a part belongs to, or undefined for a plain file.
export function wholeFileName(stored: string): { name: string; index: number } | undefined {
  const match = PART_SUFFIX.exec(stored);
  if (!match || match.index === 0) return undefined;
  return { name: stored.slice(0, match.index), index: Number(match[1]) };
}

// Number of parts a file of `size` bytes is stored as (at least one).
export function partCount(size: number): number {
  return Math.max(1, Math.ceil(size / PART_SIZE));
}
