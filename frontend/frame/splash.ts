// The page's shell component: the splash screen drawn into #root while the
// application starts, and the plain full-page message box used before the
// menus exist. Plain DOM: it has to work before anything else has loaded.

export const RA2_SPLASH_IMAGE = '/res/img/ra2-loading.png';
export const YR_SPLASH_IMAGE = '/res/img/yr-loading.png';

// The background for a content id from the URL (?content=...).
export function splashImageForContent(content: string | null | undefined): string {
  if (content === 'builtin:yr' || content === 'builtin:mental-omega' || content?.startsWith('mod:')) {
    return YR_SPLASH_IMAGE;
  }
  return RA2_SPLASH_IMAGE;
}

export function splashImageForProfile(profile: string): string {
  return profile === 'ra2' ? RA2_SPLASH_IMAGE : YR_SPLASH_IMAGE;
}

function element(doc: Document, tag: string, className: string, text?: string): HTMLElement {
  const node = doc.createElement(tag);
  node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

export class Splash {
  private readonly container: HTMLElement;
  private readonly status: HTMLElement;
  private readonly notice: HTMLElement;
  private readonly disclaimer: HTMLElement;
  private readonly panel: HTMLElement;

  constructor(
    private readonly doc: Document,
    root: HTMLElement,
  ) {
    this.container = element(doc, 'div', 'splash');
    this.container.setAttribute('data-splash', 'visible');
    const footer = element(doc, 'div', 'splash-footer');
    this.status = element(doc, 'div', 'splash-status');
    this.status.setAttribute('role', 'status');
    this.notice = element(doc, 'div', 'splash-notice');
    this.disclaimer = element(doc, 'div', 'splash-disclaimer');
    this.panel = element(doc, 'div', 'splash-panel');
    this.panel.hidden = true;
    footer.append(this.notice, this.disclaimer);
    this.container.append(this.panel, this.status, footer);
    root.replaceChildren(this.container);
  }

  setBackground(url: string): void {
    this.container.style.backgroundImage = `url("${url}")`;
    this.container.setAttribute('data-background', url);
  }

  setText(text: string): void {
    this.status.textContent = text;
  }

  // The notice lines under the loading text: copyright and brand on two lines.
  setNotice(lines: string[], disclaimer: string): void {
    this.notice.replaceChildren();
    lines.forEach((line, index) => {
      if (index > 0) this.notice.append(this.doc.createElement('br'));
      this.notice.append(this.doc.createTextNode(line));
    });
    this.disclaimer.textContent = disclaimer;
  }

  // A state the boot stops at, shown over the splash (heading and detail);
  // the loading line goes, since nothing is loading any more.
  showState(state: string, heading: string, detail: string): void {
    this.status.textContent = '';
    this.panel.replaceChildren(
      element(this.doc, 'h1', 'splash-panel-heading', heading),
      element(this.doc, 'p', 'splash-panel-detail', detail),
    );
    this.panel.hidden = false;
    this.container.setAttribute('data-state', state);
  }

  clear(): void {
    this.container.setAttribute('data-splash', 'cleared');
    this.container.remove();
  }
}

// A full-page message box for errors shown before the menus exist. With
// `fatal` it offers no way back; otherwise its button reloads the page.
export function showPageMessageBox(
  doc: Document,
  text: string,
  options: { fatal: boolean; buttonText: string; onDismiss: () => void },
): HTMLElement {
  const overlay = element(doc, 'div', 'page-message-box');
  overlay.setAttribute('role', 'alertdialog');
  overlay.setAttribute('data-fatal', String(options.fatal));
  const box = element(doc, 'div', 'page-message-box-content');
  for (const [index, paragraph] of text.split('\n\n').entries()) {
    box.append(element(doc, 'p', index === 0 ? 'page-message-box-heading' : 'page-message-box-detail', paragraph));
  }
  if (!options.fatal) {
    const button = element(doc, 'button', 'page-message-box-button', options.buttonText) as HTMLButtonElement;
    button.type = 'button';
    button.addEventListener('click', () => options.onDismiss());
    box.append(button);
  }
  overlay.append(box);
  doc.body.append(overlay);
  return overlay;
}
