// The full-page progress overlay of long copies (the seed, the host's folder
// import): black, the text in red, above everything else. Created on the
// first text and removed by `remove`; it never takes input away from nothing
// else than itself.
export class ProgressOverlay {
  private element: HTMLElement | undefined;

  constructor(private readonly doc: Document) {}

  show(text: string): void {
    if (!this.element) {
      const element = this.doc.createElement('div');
      element.className = 'kestrum-progress-overlay';
      element.setAttribute('role', 'status');
      element.setAttribute('aria-live', 'polite');
      element.style.cssText =
        'position:fixed;inset:0;z-index:2147483000;background:#000;color:#e11;display:flex;' +
        'align-items:center;justify-content:center;font:bold 20px/1.4 sans-serif;text-align:center;padding:24px;' +
        'white-space:pre-line';
      this.doc.body.append(element);
      this.element = element;
    }
    this.element.textContent = text;
  }

  get text(): string | undefined {
    return this.element?.textContent ?? undefined;
  }

  remove(): void {
    this.element?.remove();
    this.element = undefined;
  }
}
