// The page boot end to end: in the real host under Xvfb and in headless
// Chromium the page starts, reads config.ini and its translations, shows the
// splash texts and stops at the "game files needed" state; a page without the
// game's root element shows the critical message.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { runHost, tempDir, repoRoot, productVersion } from './lib/harness.mjs';
import { frontendDist, haveChromium, chromiumPath, launchChromium, openPage, serveStatic } from './lib/browser.mjs';

const english = JSON.parse(readFileSync(join(repoRoot, 'frontend', 'static', 'res', 'locale', 'en-US.json'), 'utf8'));
const chinese = JSON.parse(readFileSync(join(repoRoot, 'frontend', 'static', 'res', 'locale', 'zh-CN.json'), 'utf8'));

// Evaluated in the page: waits for the boot and reports what a person sees.
const REPORT = `
  const info = await window.__KESTRUM_PAGE__.ready;
  const text = (selector) => { const n = document.querySelector(selector); return n ? n.innerText.trim() : null; };
  const visible = (selector) => {
    const n = document.querySelector(selector);
    if (!n) return false;
    const r = n.getBoundingClientRect();
    const s = getComputedStyle(n);
    return r.width > 0 && r.height > 0 && s.visibility !== 'hidden' && s.display !== 'none';
  };
  const root = document.getElementById('velmar-root');
  const splash = document.querySelector('.splash');
  return {
    info,
    state: splash && splash.getAttribute('data-state'),
    background: splash && getComputedStyle(splash).backgroundImage,
    status: text('.splash-status'),
    notice: text('.splash-notice'),
    disclaimer: text('.splash-disclaimer'),
    panel: text('.splash-panel'),
    panelVisible: visible('.splash-panel'),
    noticeVisible: visible('.splash-notice') && visible('.splash-disclaimer'),
    root: root && { width: root.style.width, height: root.style.height, transform: root.style.transform,
      mobile: root.dataset.mobileLayout, orientation: root.dataset.orientation, compact: root.dataset.compactLayout },
    lang: document.documentElement.lang,
    log: window.__KESTRUM_PAGE__.log().map((r) => r.level + ' ' + r.message),
  };`;

function checkBootedToGameFilesNeeded(r, texts) {
  assert.equal(r.info.state, 'game-files-needed');
  assert.equal(r.info.engineVersion, productVersion);
  assert.equal(r.info.productName, 'Kestrum');
  assert.equal(r.state, 'game-files-needed');
  assert.match(r.background, /\/res\/img\/ra2-loading\.png/);
  assert.equal(r.notice, `${texts.TXT_COPYRIGHT}\n${texts['GUI:WWBrand']}`);
  assert.equal(r.disclaimer, texts['ts:disclaimer']);
  // Browsers differ in the blank lines innerText puts between paragraphs.
  assert.equal(
    r.panel.replace(/\n+/g, '\n'),
    `${texts['ts:gameres_required']}\n${texts['ts:gameres_required_detail']}`,
  );
  assert.ok(r.panelVisible && r.noticeVisible, 'the splash texts are on screen');
  assert.ok(
    r.log.some((l) => l.startsWith('info [Application] Configuration: ')),
    r.log.join('\n'),
  );
  assert.ok(r.log.includes('info [Application] Game files are needed; start-up stops here.'));
}

function configuration(r) {
  const line = r.log.find((l) => l.startsWith('info [Application] Configuration: '));
  return JSON.parse(line.slice('info [Application] Configuration: '.length));
}

test('host: the page boots to "game files needed" with the splash texts', async () => {
  const snapshot = join(tempDir(), 'boot.png');
  const run = await runHost({ snapshot, script: REPORT });
  assert.equal(run.code, 0, run.stderr);
  const r = run.result;
  checkBootedToGameFilesNeeded(r, english);
  assert.deepEqual(configuration(r), {
    loaded: true,
    csfFile: 'generalmd.csf',
    engine: 'ra2',
    defaultLanguage: 'en-US',
    viewport: '1024x768',
    gameresBaseUrl: '/cdn/game-res/v2/',
    serversUrl: 'servers.ini',
    quickMatchEnabled: true,
    unrankedQueueEnabled: true,
    botsEnabled: true,
    debugLogging: 'wol',
    dev: false,
  });
  // The shipped front end has no generalmd.csf: the table falls back to the locale file.
  assert.ok(r.log.some((l) => l.startsWith('warn [Application] Falling back to empty Strings object for CSF part.')));
  // The 1280 x 720 window draws the configured 1024 x 768, scaled to fit.
  assert.deepEqual(r.root, {
    width: '1024px',
    height: '768px',
    transform: `scale(${720 / 768})`,
    mobile: 'false',
    orientation: 'landscape',
    compact: 'false',
  });
  assert.equal(r.lang, 'en-US');
  assert.ok(readFileSync(snapshot).length > 10000, 'the snapshot shows more than a blank window');
});

test('host: Application.main without #velmar-root shows the critical message', async () => {
  const run = await runHost({
    script: `
      await window.__KESTRUM_PAGE__.ready;
      document.getElementById('velmar-root').remove();
      const state = await window.__KESTRUM_PAGE__.application.main();
      return { state, body: document.body.innerText };`,
  });
  assert.equal(run.code, 0, run.stderr);
  assert.equal(run.result.state, 'missing-root');
  assert.match(run.result.body, /CRITICAL: Missing root element #velmar-root for the application\./);
});

test(
  'Chromium: the page boots to "game files needed"; zh-CN as the default language shows Chinese texts',
  {
    skip: !haveChromium && `no ${chromiumPath}`,
  },
  async () => {
    const config = readFileSync(join(frontendDist, 'config.ini'), 'utf8');
    const server = await serveStatic(frontendDist);
    const chineseServer = await serveStatic(frontendDist, {
      '/config.ini': config.replace('defaultLanguage=en-US', 'defaultLanguage=zh-CN'),
    });
    const context = await launchChromium();
    try {
      const { page, console } = await openPage(context, `${server.url}/index.html`);
      const r = await page.evaluate(`(async () => { ${REPORT} })()`);
      checkBootedToGameFilesNeeded(r, english);
      assert.equal(configuration(r).loaded, true);
      // A browser window without a preferred resolution draws at its own size.
      assert.deepEqual([r.root.width, r.root.height, r.root.transform], ['1280px', '720px', 'none']);
      assert.ok(!console.some((l) => l.startsWith('pageerror')), console.join('\n'));

      const zh = await openPage(context, `${chineseServer.url}/`);
      const z = await zh.page.evaluate(`(async () => { ${REPORT} })()`);
      checkBootedToGameFilesNeeded(z, chinese);
      assert.equal(z.info.locale, 'zh-CN');
      assert.equal(z.lang, 'zh-CN');
    } finally {
      await context.close();
      await server.close();
      await chineseServer.close();
    }
  },
);

test(
  'Chromium: a page without #velmar-root shows the critical message',
  { skip: !haveChromium && `no ${chromiumPath}` },
  async () => {
    const index = readFileSync(join(frontendDist, 'index.html'), 'utf8').replace('<div id="velmar-root"></div>', '');
    assert.ok(!index.includes('velmar-root'));
    const server = await serveStatic(frontendDist, { '/index.html': index });
    const context = await launchChromium();
    try {
      const { page } = await openPage(context, `${server.url}/index.html`);
      const r = await page.evaluate(`(async () => {
      const info = await window.__KESTRUM_PAGE__.ready;
      return { info, body: document.body.innerText };
    })()`);
      assert.equal(r.info.state, 'missing-root');
      assert.match(r.body, /CRITICAL: Missing root element #velmar-root for the application\./);
    } finally {
      await context.close();
      await server.close();
    }
  },
);

test(
  'Chromium: a config.ini that cannot be read gives the defaults; the Android shell marks the page',
  {
    skip: !haveChromium && `no ${chromiumPath}`,
  },
  async () => {
    const server = await serveStatic(frontendDist, { '/config.ini': null });
    const context = await launchChromium({ viewport: { width: 1600, height: 900 } });
    try {
      const { page } = await openPage(context, `${server.url}/?shell&platform=android`);
      const r = await page.evaluate(`(async () => { ${REPORT} })()`);
      assert.equal(r.info.state, 'game-files-needed');
      assert.ok(
        r.log.some((l) =>
          l.startsWith('error Failed to load application configuration (config.ini). Using minimal defaults.'),
        ),
      );
      assert.equal(configuration(r).loaded, false);
      const bodyClass = await page.evaluate('document.body.className');
      assert.equal(bodyClass, 'ra2-android-shell');
    } finally {
      await context.close();
      await server.close();
    }
  },
);
