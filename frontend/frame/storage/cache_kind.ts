// The cache storage kind of older installations: the page cache "sandboxed-fs".
// Each file is one cached response whose request URL is a fixed base plus
// the file's path (segments percent-encoded); each folder is an empty
// response whose URL ends in "/". The root folder always exists.
import {
  bufferedWritable,
  notFoundError,
  type StorageDirectoryHandle,
  type StorageFileHandle,
  type StorageHandle,
  type StorageWritable,
} from './handles';

export const CACHE_NAME = 'sandboxed-fs';
const BASE = 'https://sandboxed-fs.invalid/';

function checkName(name: string): void {
  if (name === '' || name === '.' || name === '..' || name.includes('/') || name.includes('\\'))
    throw new TypeError('Name is not allowed.');
}

function folderUrl(segments: string[]): string {
  return BASE + segments.map((s) => `${encodeURIComponent(s)}/`).join('');
}

function fileUrl(segments: string[], name: string): string {
  return folderUrl(segments) + encodeURIComponent(name);
}

// Direct children of a folder from the cache's keys: name → is-file.
async function children(cache: Cache, segments: string[]): Promise<Map<string, boolean>> {
  const prefix = folderUrl(segments);
  const found = new Map<string, boolean>();
  for (const req of await cache.keys()) {
    if (!req.url.startsWith(prefix) || req.url === prefix) continue;
    const rest = req.url.slice(prefix.length);
    const slash = rest.indexOf('/');
    if (slash === -1) found.set(decodeURIComponent(rest), true);
    else if (slash === rest.length - 1) found.set(decodeURIComponent(rest.slice(0, -1)), false);
  }
  return found;
}

async function exists(cache: Cache, url: string): Promise<boolean> {
  return (await cache.match(url)) !== undefined;
}

export async function openCacheRoot(name: string): Promise<StorageDirectoryHandle> {
  return new CacheDirectory(await caches.open(name), [], '');
}

export async function deleteCacheStorage(name: string): Promise<void> {
  await caches.delete(name);
}

class CacheDirectory implements StorageDirectoryHandle {
  readonly kind = 'directory' as const;

  constructor(
    private readonly cache: Cache,
    private readonly segments: string[],
    readonly name: string,
  ) {}

  private async check(): Promise<void> {
    if (this.segments.length > 0 && !(await exists(this.cache, folderUrl(this.segments)))) throw notFoundError();
  }

  async getDirectoryHandle(name: string, options: { create?: boolean } = {}): Promise<StorageDirectoryHandle> {
    checkName(name);
    await this.check();
    const path = [...this.segments, name];
    if (await exists(this.cache, fileUrl(this.segments, name)))
      throw new DOMException('The path supplied exists, but was not an entry of requested type.', 'TypeMismatchError');
    if (!(await exists(this.cache, folderUrl(path)))) {
      if (!options.create) throw notFoundError();
      await this.cache.put(folderUrl(path), new Response(''));
    }
    return new CacheDirectory(this.cache, path, name);
  }

  async getFileHandle(name: string, options: { create?: boolean } = {}): Promise<StorageFileHandle> {
    checkName(name);
    await this.check();
    if (await exists(this.cache, folderUrl([...this.segments, name])))
      throw new DOMException('The path supplied exists, but was not an entry of requested type.', 'TypeMismatchError');
    const url = fileUrl(this.segments, name);
    if (!(await exists(this.cache, url))) {
      if (!options.create) throw notFoundError();
      await this.cache.put(url, new Response(new Blob([])));
    }
    return new CacheFile(this.cache, url, name);
  }

  async removeEntry(name: string, options: { recursive?: boolean } = {}): Promise<void> {
    checkName(name);
    const file = fileUrl(this.segments, name);
    if (await this.cache.delete(file)) return;
    const folder = folderUrl([...this.segments, name]);
    if (!(await exists(this.cache, folder))) throw notFoundError();
    const inside = (await this.cache.keys()).filter((r) => r.url.startsWith(folder) && r.url !== folder);
    if (inside.length > 0 && !options.recursive)
      throw new DOMException('The directory is not empty.', 'InvalidModificationError');
    for (const req of inside) await this.cache.delete(req);
    await this.cache.delete(folder);
  }

  async *entries(): AsyncIterableIterator<[string, StorageHandle]> {
    await this.check();
    for (const [name, isFile] of await children(this.cache, this.segments)) {
      yield [
        name,
        isFile
          ? new CacheFile(this.cache, fileUrl(this.segments, name), name)
          : new CacheDirectory(this.cache, [...this.segments, name], name),
      ];
    }
  }
}

class CacheFile implements StorageFileHandle {
  readonly kind = 'file' as const;

  constructor(
    private readonly cache: Cache,
    private readonly url: string,
    readonly name: string,
  ) {}

  async getFile(): Promise<File> {
    const response = await this.cache.match(this.url);
    if (!response) throw notFoundError();
    return new File([await response.blob()], this.name);
  }

  createWritable = async (options: { keepExistingData?: boolean } = {}): Promise<StorageWritable> =>
    bufferedWritable(options.keepExistingData ? [await this.getFile()] : [], async (parts) => {
      if (!(await exists(this.cache, this.url))) throw notFoundError();
      await this.cache.put(this.url, new Response(new Blob(parts)));
    });
}
