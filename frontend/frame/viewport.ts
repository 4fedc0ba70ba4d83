// The viewport: the logical drawing size every screen draws into, and how it
// is scaled onto the page. Recomputed on every resize, orientation change,
// full-screen change and change of the preferred resolution.
//
// Every dimension is at least its minimum and then rounded down to an even
// number, so halves (centres, half-cells) stay whole pixels.

export interface Size {
  width: number;
  height: number;
}

export interface Viewport {
  x: number;
  y: number;
  width: number;
  height: number;
  displayWidth: number;
  displayHeight: number;
  scale: number;
  isMobileLayout: boolean;
  isPortrait: boolean;
}

export const MOBILE_MENU_VIEWPORT: Size = { width: 800, height: 600 };
export const MOBILE_GAME_VIEWPORT: Size = { width: 800, height: 480 };
export const MIN_DESKTOP_VIEWPORT: Size = { width: 800, height: 600 };
// The desktop size when no configuration could be read at all.
export const UNCONFIGURED_VIEWPORT: Size = { width: 1024, height: 768 };

export interface ViewportInput {
  // The visual viewport (else the window's inner size) minus the body's padding.
  available: Size;
  mobile: boolean;
  fullScreen: boolean;
  desktopHost: boolean;
  gameRunning: boolean;
  // The resolution chosen in the general options, if any.
  preferred?: Size | undefined;
  // config.ini's viewport.width x viewport.height (0 when absent); undefined
  // when no configuration was read.
  configured?: Size | undefined;
}

function even(value: number, minimum: number): number {
  const atLeast = Math.max(value, minimum);
  return Math.floor(atLeast / 2) * 2;
}

function normalise(size: Size, minimum: Size): Size {
  return { width: even(size.width, minimum.width), height: even(size.height, minimum.height) };
}

function drawingSize(input: ViewportInput, available: Size): Size {
  if (input.mobile) {
    const base = input.gameRunning ? MOBILE_GAME_VIEWPORT : MOBILE_MENU_VIEWPORT;
    if (!input.fullScreen) return { ...base };
    const aspect = available.width / available.height;
    // The wide case rounds the width to a whole pixel; the tall case leaves
    // the height to the even rounding-down below.
    if (aspect > base.width / base.height) {
      return normalise({ width: Math.round(base.height * aspect), height: base.height }, base);
    }
    return normalise({ width: base.width, height: base.width / aspect }, base);
  }
  if (input.fullScreen && !input.desktopHost) return normalise(available, { width: 2, height: 2 });
  if (!input.preferred && !input.desktopHost) return normalise(available, MIN_DESKTOP_VIEWPORT);
  const requested = input.preferred ?? input.configured ?? UNCONFIGURED_VIEWPORT;
  if (input.desktopHost) return normalise(requested, MIN_DESKTOP_VIEWPORT);
  return normalise(
    { width: Math.min(requested.width, available.width), height: Math.min(requested.height, available.height) },
    MIN_DESKTOP_VIEWPORT,
  );
}

export function computeViewport(input: ViewportInput): Viewport {
  const available = {
    width: Math.max(1, input.available.width),
    height: Math.max(1, input.available.height),
  };
  const size = drawingSize(input, available);
  let scale = Math.min(available.width / size.width, available.height / size.height);
  if (!input.mobile && !input.desktopHost) scale = Math.min(scale, 1);
  const displayWidth = size.width * scale;
  const displayHeight = size.height * scale;
  return {
    x: Math.max(0, (available.width - displayWidth) / 2),
    y: Math.max(0, (available.height - displayHeight) / 2),
    width: size.width,
    height: size.height,
    displayWidth,
    displayHeight,
    scale,
    isMobileLayout: input.mobile,
    isPortrait: available.height > available.width,
  };
}

export function isCompactLayout(viewport: Viewport): boolean {
  return viewport.height <= 640 || viewport.width <= 800;
}

export interface StyledElement {
  style: {
    position: string;
    width: string;
    height: string;
    left: string;
    top: string;
    transformOrigin: string;
    transform: string;
  };
  dataset: { [name: string]: string | undefined };
}

// Sizes the game's root element and centres it, scaled, in the available area.
export function applyViewport(root: StyledElement, viewport: Viewport): void {
  root.style.position = 'absolute';
  root.style.width = `${viewport.width}px`;
  root.style.height = `${viewport.height}px`;
  root.style.left = `${viewport.x}px`;
  root.style.top = `${viewport.y}px`;
  root.style.transformOrigin = '0 0';
  root.style.transform = viewport.scale === 1 ? 'none' : `scale(${viewport.scale})`;
  root.dataset.mobileLayout = String(viewport.isMobileLayout);
  root.dataset.orientation = viewport.isPortrait ? 'portrait' : 'landscape';
  root.dataset.compactLayout = String(isCompactLayout(viewport));
}
