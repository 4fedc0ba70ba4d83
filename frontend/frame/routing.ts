// Hash routing: the route is the URL fragment after "#" ("/" when empty).
// Its first segment picks the handler ("/" + segment) and the remaining
// segments are the handler's arguments. On every change the current handler
// is destroyed first, then the new one started; a route nobody handles is
// logged and leaves nothing running.
import { log } from './log';

export interface RouteHandler {
  start(args: string[]): void | Promise<void>;
  destroy?(): void | Promise<void>;
}

export interface RouteWindow {
  location: { hash: string };
  addEventListener(type: 'hashchange', listener: () => void): void;
  removeEventListener(type: 'hashchange', listener: () => void): void;
}

export function parseRoute(hash: string): { path: string; handler: string; args: string[] } {
  const raw = hash.startsWith('#') ? hash.slice(1) : hash;
  const path = raw === '' ? '/' : raw;
  if (!path.startsWith('/')) return { path, handler: '', args: [] };
  const segments = path.slice(1).split('/');
  const [first = '', ...args] = segments;
  return { path, handler: `/${first}`, args: args.filter((arg) => arg !== '').map(decodeSegment) };
}

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

export class Router {
  private readonly handlers = new Map<string, () => RouteHandler>();
  private current: RouteHandler | undefined;
  private readonly onChange = () => void this.route();
  private listening = false;
  private pending: Promise<void> = Promise.resolve();

  constructor(private readonly win: RouteWindow) {}

  register(path: string, create: () => RouteHandler): void {
    this.handlers.set(path, create);
  }

  listen(): void {
    if (this.listening) return;
    this.listening = true;
    this.win.addEventListener('hashchange', this.onChange);
  }

  // Routes to the current fragment. Changes are handled one after another.
  route(): Promise<void> {
    this.pending = this.pending
      .then(() => this.routeNow())
      .catch((error) => {
        log.error('[Router] Route handler failed:', error);
      });
    return this.pending;
  }

  async destroy(): Promise<void> {
    if (this.listening) this.win.removeEventListener('hashchange', this.onChange);
    this.listening = false;
    await this.pending;
    await this.destroyCurrent();
  }

  private async destroyCurrent(): Promise<void> {
    const current = this.current;
    this.current = undefined;
    await current?.destroy?.();
  }

  private async routeNow(): Promise<void> {
    await this.destroyCurrent();
    const route = parseRoute(this.win.location.hash);
    const create = route.handler ? this.handlers.get(route.handler) : undefined;
    if (!create) {
      log.warn(`[Router] No controller exists for route "${route.path}"`);
      return;
    }
    const handler = create();
    this.current = handler;
    await handler.start(route.args);
  }
}
