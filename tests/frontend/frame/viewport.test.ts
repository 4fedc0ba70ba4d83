import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyViewport, computeViewport, isCompactLayout, type ViewportInput } from '../../../frontend/frame/viewport';

const desktop = (over: Partial<ViewportInput>): ViewportInput => ({
  available: { width: 1280, height: 720 },
  mobile: false,
  fullScreen: false,
  desktopHost: false,
  gameRunning: false,
  ...over,
});

test('viewport sizing', () => {
  const cases: Array<{
    what: string;
    input: ViewportInput;
    size: [number, number];
    scale?: number;
    compact?: boolean;
  }> = [
    {
      what: 'host window 1000 x 700 with the shipped 1024 x 768',
      input: desktop({
        desktopHost: true,
        available: { width: 1000, height: 700 },
        configured: { width: 1024, height: 768 },
      }),
      size: [1024, 768],
      scale: 700 / 768,
    },
    {
      what: 'host without config.ini',
      input: desktop({ desktopHost: true, configured: undefined }),
      size: [1024, 768],
      scale: 720 / 768,
    },
    {
      what: 'host with the viewport keys removed',
      input: desktop({
        desktopHost: true,
        available: { width: 1600, height: 1200 },
        configured: { width: 0, height: 0 },
      }),
      size: [800, 600],
      scale: 2,
    },
    {
      what: 'host in full screen keeps the configured size',
      input: desktop({
        desktopHost: true,
        fullScreen: true,
        available: { width: 1920, height: 1080 },
        configured: { width: 1024, height: 768 },
      }),
      size: [1024, 768],
      scale: 1080 / 768,
    },
    {
      what: 'host with a preferred resolution',
      input: desktop({
        desktopHost: true,
        preferred: { width: 1281, height: 721 },
        configured: { width: 1024, height: 768 },
      }),
      size: [1280, 720],
      scale: 1,
    },
    {
      what: 'browser, odd width',
      input: desktop({ available: { width: 1001, height: 700 } }),
      size: [1000, 700],
      scale: 1,
    },
    {
      what: 'browser, height 640',
      input: desktop({ available: { width: 1000, height: 640 } }),
      size: [1000, 640],
      compact: true,
    },
    {
      what: 'browser below the minimum',
      input: desktop({ available: { width: 640, height: 480 } }),
      size: [800, 600],
      scale: 0.8,
    },
    {
      what: 'browser with a preferred resolution larger than the window',
      input: desktop({ preferred: { width: 1920, height: 1080 } }),
      size: [1280, 720],
      scale: 1,
    },
    {
      what: 'browser in full screen',
      input: desktop({ fullScreen: true, available: { width: 1365, height: 767 } }),
      size: [1364, 766],
      scale: 1,
    },
    {
      what: 'mobile menus',
      input: desktop({ mobile: true, available: { width: 2400, height: 1080 } }),
      size: [800, 600],
      scale: 1.8,
    },
    { what: 'mobile in game', input: desktop({ mobile: true, gameRunning: true }), size: [800, 480], scale: 1.5 },
    {
      what: 'mobile full screen, wide',
      input: desktop({ mobile: true, fullScreen: true, available: { width: 2400, height: 1080 } }),
      size: [1332, 600],
    },
    // 800 / 0.45 = 1777.8: rounded down to even, not rounded to 1778 first.
    {
      what: 'mobile full screen, tall',
      input: desktop({ mobile: true, fullScreen: true, available: { width: 1080, height: 2400 } }),
      size: [800, 1776],
    },
    // 600 * 1507 / 750 = 1205.6: the width is rounded first (1206), then made even.
    {
      what: 'mobile full screen, wide, rounded width',
      input: desktop({ mobile: true, fullScreen: true, available: { width: 1507, height: 750 } }),
      size: [1206, 600],
    },
  ];
  for (const c of cases) {
    const v = computeViewport(c.input);
    assert.deepEqual([v.width, v.height], c.size, c.what);
    if (c.scale !== undefined) assert.ok(Math.abs(v.scale - c.scale) < 1e-9, `${c.what}: scale ${v.scale}`);
    assert.equal(v.width % 2, 0, c.what);
    assert.equal(v.height % 2, 0, c.what);
    assert.ok(Math.abs(v.displayWidth - v.width * v.scale) < 1e-9, c.what);
    assert.equal(isCompactLayout(v), c.compact ?? (v.height <= 640 || v.width <= 800), c.what);
  }
});

test('the root element gets the size, a centred scale and the layout attributes', () => {
  const root = { style: {} as Record<string, string>, dataset: {} as Record<string, string | undefined> };
  const scaled = computeViewport(
    desktop({ desktopHost: true, available: { width: 1000, height: 700 }, configured: { width: 1024, height: 768 } }),
  );
  applyViewport(root as never, scaled);
  assert.equal(root.style.width, '1024px');
  assert.equal(root.style.height, '768px');
  assert.equal(root.style.transform, `scale(${700 / 768})`);
  assert.equal(root.style.top, '0px');
  assert.equal(root.style.left, `${(1000 - 1024 * (700 / 768)) / 2}px`);
  assert.deepEqual(root.dataset, { mobileLayout: 'false', orientation: 'landscape', compactLayout: 'false' });

  applyViewport(root as never, computeViewport(desktop({ mobile: true, available: { width: 600, height: 900 } })));
  assert.equal(root.style.transform, 'scale(0.75)');
  assert.deepEqual(root.dataset, { mobileLayout: 'true', orientation: 'portrait', compactLayout: 'true' });
  applyViewport(root as never, computeViewport(desktop({ available: { width: 1001, height: 700 } })));
  assert.equal(root.style.transform, 'none');
});
