// ResourceLoader: names resolved against one base URL, single files loaded
// and parsed, and lists of known resources loaded one after the other with
// one overall percentage.
import { CancellationError, type CancellationToken } from '../cancellation';
import { HttpRequest, type FetchOptions, type ResultType } from './http_request';
import { RESOURCE_CONFIGS, ResourceType, resourceTypeName, type ResourceDescriptor } from './resource_types';

export type ResourceRef = ResourceType | ResourceDescriptor;

const ABSOLUTE_URL = /^https?:\/\//i;

function isDescriptor(ref: ResourceRef): ref is ResourceDescriptor {
  return typeof ref === 'object' && ref !== null;
}

// What loadResources answers: parsed contents by id. `pop` hands an entry
// over and forgets it, so a large archive is not held twice.
export class ResourceCollection {
  private readonly entries = new Map<string, unknown>();

  set(id: string, value: unknown): void {
    this.entries.set(id, value);
  }

  has(id: string): boolean {
    return this.entries.has(id);
  }

  get size(): number {
    return this.entries.size;
  }

  pop<T = unknown>(ref: string | ResourceType): T {
    let id: string;
    let asked: string;
    if (typeof ref === 'string') {
      id = ref;
      asked = ref;
    } else {
      asked = resourceTypeName(ref);
      const config = RESOURCE_CONFIGS.get(ref);
      if (!config) throw new Error(`Missing resourceConfig for resource type "${asked}"`);
      if (config.id === undefined) throw new Error(`Undefined resourceId for resourceType ${asked}`);
      id = config.id;
    }
    if (!this.entries.has(id)) throw new Error(`Resource "${id}" (from ${asked}) not found in result.`);
    const value = this.entries.get(id) as T;
    this.entries.delete(id);
    return value;
  }
}

export interface ResourceLoaderOptions {
  http?: HttpRequest;
  // The document whose head takes prefetch links; none: prefetching settles at once.
  document?: Document;
}

export class ResourceLoader {
  readonly baseUrl: string;
  private readonly http: HttpRequest;
  private readonly doc: Document | undefined;

  constructor(baseUrl: string, options: ResourceLoaderOptions = {}) {
    this.baseUrl = baseUrl.endsWith('/') ? baseUrl : `${baseUrl}/`;
    this.http = options.http ?? new HttpRequest();
    this.doc = options.document ?? (typeof document === 'undefined' ? undefined : document);
  }

  private resolve(src: string): string {
    return ABSOLUTE_URL.test(src) ? src : this.baseUrl + src;
  }

  private async load(
    type: ResultType,
    name: string,
    token?: CancellationToken | null,
    options: FetchOptions = {},
  ): Promise<unknown> {
    return this.http.parseResult(type, await this.http.fetchRaw(this.resolve(name), token, options));
  }

  async loadText(name: string, token?: CancellationToken | null, options?: FetchOptions): Promise<string> {
    return (await this.load('text', name, token, options)) as string;
  }

  async loadBinary(name: string, token?: CancellationToken | null, options?: FetchOptions): Promise<Uint8Array> {
    return (await this.load('binary', name, token, options)) as Uint8Array;
  }

  async loadJson<T = unknown>(name: string, token?: CancellationToken | null, options?: FetchOptions): Promise<T> {
    return (await this.load('json', name, token, options)) as T;
  }

  private descriptor(ref: ResourceRef): ResourceDescriptor {
    if (isDescriptor(ref)) return ref;
    const config = RESOURCE_CONFIGS.get(ref);
    if (!config) throw new Error(`Missing resourceConfig for resType ${resourceTypeName(ref)}`);
    return config;
  }

  getResourceUrl(ref: ResourceRef): string {
    return this.resolve(this.descriptor(ref).src);
  }

  getResourceFileName(ref: ResourceRef): string {
    const url = this.getResourceUrl(ref);
    const path = url.split(/[?#]/, 1)[0] ?? url;
    return path.slice(path.lastIndexOf('/') + 1);
  }

  buildResourceManifest(list: readonly ResourceRef[]): ResourceDescriptor[] {
    return list.map((ref) => {
      const descriptor = this.descriptor(ref);
      return { ...descriptor, src: this.resolve(descriptor.src) };
    });
  }

  // Fetches the list strictly one after the other. With size hints the
  // percentage follows the bytes (capped at 100: files may outgrow their
  // hints); without any it follows the finished files.
  async loadResources(
    list: readonly ResourceRef[],
    token?: CancellationToken | null,
    onProgress?: (percent: number) => void,
  ): Promise<ResourceCollection> {
    const manifest = this.buildResourceManifest(list);
    const hinted = manifest.reduce((sum, d) => sum + (d.sizeHint ?? 0), 0);
    const result = new ResourceCollection();
    let received = 0;
    let finished = 0;
    for (const descriptor of manifest) {
      const options: FetchOptions = {};
      if (hinted > 0) {
        options.onProgress = (bytes) => {
          received += bytes;
          onProgress?.(Math.floor(100 * Math.min(1, received / hinted)));
        };
      }
      const bytes = await this.http.fetchRaw(descriptor.src, token, options);
      finished++;
      if (hinted === 0) onProgress?.(Math.floor((100 * finished) / manifest.length));
      const value = this.http.parseResult(descriptor.type, bytes);
      if (descriptor.id !== undefined) result.set(descriptor.id, value);
    }
    return result;
  }

  // Asks the page to prefetch the resource. Where links cannot prefetch (the
  // desktop web view), it settles at once.
  prefetchResource(ref: ResourceRef, token?: CancellationToken | null): Promise<void> {
    const url = this.getResourceUrl(ref);
    const doc = this.doc;
    const link = doc?.createElement('link');
    if (!doc || !link || !link.relList?.supports?.('prefetch')) return Promise.resolve();
    return new Promise<void>((resolve, reject) => {
      let unregister: (() => void) | undefined;
      const settle = (failure?: Error) => {
        unregister?.();
        link.remove();
        if (failure) reject(failure);
        else resolve();
      };
      link.rel = 'prefetch';
      link.as = 'fetch';
      link.crossOrigin = 'anonymous';
      link.href = url;
      link.addEventListener('load', () => settle());
      link.addEventListener('error', () => settle(new Error(`Couldn't prefetch URL "${url}"`)));
      if (token) unregister = token.register(() => settle(new CancellationError(token)));
      if (!token?.isCancelled()) doc.head.append(link);
    });
  }
}
