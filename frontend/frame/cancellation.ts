// Cancellation shared by every long operation of the page (downloads,
// loading screens, background work of a screen). The owner of the work keeps
// a CancellationSource and hands its token to the work; the work checks the
// token or registers a callback, and ends with a CancellationError carrying
// that token. Callers tell a cancellation from a failure with
// `isCancellation` (a cancelled download ends silently).

export class CancellationError extends Error {
  override name = 'CancellationError';

  constructor(
    readonly token: CancellationToken,
    message = 'Operation cancelled',
  ) {
    super(message);
  }
}

export function isCancellation(error: unknown): error is CancellationError {
  return error instanceof CancellationError;
}

export type CancellationCallback = () => void;

export class CancellationToken {
  private cancelled = false;
  private readonly callbacks = new Set<CancellationCallback>();

  isCancelled(): boolean {
    return this.cancelled;
  }

  // Throws the cancellation error once the token is cancelled.
  throwIfCancelled(): void {
    if (this.cancelled) throw new CancellationError(this);
  }

  // The callback runs once, when the token is cancelled (at once when it
  // already is). Returns the unregistering function.
  register(callback: CancellationCallback): () => void {
    if (this.cancelled) {
      callback();
      return () => {};
    }
    this.callbacks.add(callback);
    return () => this.unregister(callback);
  }

  unregister(callback: CancellationCallback): void {
    this.callbacks.delete(callback);
  }

  // Only the source cancels its token.
  /** @internal */
  cancelFromSource(): void {
    if (this.cancelled) return;
    this.cancelled = true;
    const callbacks = [...this.callbacks];
    this.callbacks.clear();
    // Every callback runs even when one throws; the first failure is raised
    // afterwards so it is not lost.
    let failure: { error: unknown } | undefined;
    for (const callback of callbacks) {
      try {
        callback();
      } catch (error) {
        failure ??= { error };
      }
    }
    if (failure) throw failure.error;
  }
}

export class CancellationSource {
  readonly token = new CancellationToken();

  cancel(): void {
    this.token.cancelFromSource();
  }

  isCancelled(): boolean {
    return this.token.isCancelled();
  }
}
