// Downloads: what the rest of the page imports.
export { DownloadError } from './download_error';
export { HttpRequest, looksLikeHtml, type FetchOptions, type FetchFunction, type ResultType } from './http_request';
export { ResourceLoader, ResourceCollection, type ResourceRef, type ResourceLoaderOptions } from './resource_loader';
export {
  ResourceType,
  RESOURCE_CONFIGS,
  THEATER_RESOURCES,
  resourceTypeName,
  type ResourceDescriptor,
} from './resource_types';
export { CancellationSource, CancellationToken, CancellationError, isCancellation } from '../cancellation';
