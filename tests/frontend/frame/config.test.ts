import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { AppConfig, type ConfigIni } from '../../../frontend/frame/config';
import { CONFIG_LOAD_FAILED, loadAppConfig, parseConfigIni } from '../../../frontend/frame/config_reader';
import { clearLogJournal, logJournal } from '../../../frontend/frame/log';
import { nodeEngine, productVersion, repoRoot } from './engine_node';

const general = (entries: Array<[string, string | string[]]>, more: ConfigIni['sections'] = []): ConfigIni => ({
  sections: [{ name: 'General', entries }, ...more],
});

test('every key has its default when config.ini could not be read', () => {
  for (const config of [
    AppConfig.empty(),
    AppConfig.fromIni({ sections: [{ name: 'Sentry', entries: [['dsn', 'x']] }] }),
  ]) {
    assert.equal(config.loaded, false);
    assert.equal(config.csfFile, 'ra2/general.csf');
    assert.equal(config.engine, 'ra2');
    assert.equal(config.defaultLanguage, 'en-US');
    assert.equal(config.viewportWidth, 0);
    assert.equal(config.viewportHeight, 0);
    assert.equal(config.gameresBaseUrl, undefined);
    assert.equal(config.serversUrl, 'servers.ini');
    assert.equal(config.quickMatchEnabled, false);
    assert.equal(config.unrankedQueueEnabled, true);
    assert.equal(config.botsEnabled, false);
    assert.equal(config.debugLogging, undefined);
    assert.equal(config.devMode, false);
    assert.equal(config.debugGameState, false);
    assert.equal(config.sentry, undefined);
    assert.equal(config.corsProxyFor('example.com'), undefined);
  }
  // Empty values count as absent.
  const blank = AppConfig.fromIni(
    general([
      ['csfFile', '  '],
      ['engine', ''],
      ['unrankedQueueEnabled', ''],
    ]),
  );
  assert.equal(blank.loaded, true);
  assert.equal(blank.csfFile, 'ra2/general.csf');
  assert.equal(blank.engine, 'ra2');
  assert.equal(blank.unrankedQueueEnabled, true);
});

test('debugLogging is unset, a switch, or a channel name', () => {
  const cases: Array<[string, boolean | string | undefined]> = [
    ['', undefined],
    ['yes', true],
    ['TRUE', true],
    ['1', true],
    ['on', true],
    ['false', false],
    ['0', false],
    ['No', false],
    ['OFF', false],
    ['wol', 'wol'],
    ['Lobby', 'Lobby'],
  ];
  for (const [value, expected] of cases) {
    assert.equal(AppConfig.fromIni(general([['debugLogging', value]])).debugLogging, expected, value);
  }
});

test('the download proxy: exact host, then the longest suffix, then "*"; a list uses its first entry', () => {
  const config = AppConfig.fromIni(
    general(
      [],
      [
        {
          name: 'CorsProxy',
          entries: [
            ['.example.com', 'https://proxy-a/'],
            ['.cdn.example.com', ['https://proxy-b/', 'https://proxy-c/']],
            ['files.example.com', 'https://proxy-exact/'],
            ['*', 'https://proxy-any/'],
          ],
        },
      ],
    ),
  );
  const cases: Array<[string, string]> = [
    ['files.example.com', 'https://proxy-exact/'],
    ['eu.cdn.example.com', 'https://proxy-b/'],
    ['www.example.com', 'https://proxy-a/'],
    ['example.com', 'https://proxy-any/'],
    ['elsewhere.org', 'https://proxy-any/'],
  ];
  for (const [host, proxy] of cases) assert.equal(config.corsProxyFor(host), proxy, host);
});

test('Sentry settings have their defaults', () => {
  const config = AppConfig.fromIni(
    general(
      [],
      [
        {
          name: 'Sentry',
          entries: [
            ['dsn', 'https://key@errors.example/1'],
            ['lazyLoad', 'no'],
          ],
        },
      ],
    ),
  );
  assert.deepEqual(config.sentry, { dsn: 'https://key@errors.example/1', defaultIntegrations: false, lazyLoad: false });
});

test('a config.ini that cannot be fetched or has no [General] logs the fixed message and gives the defaults', async () => {
  const cases: Array<[string, () => Promise<Response>]> = [
    ['missing', async () => new Response('nope', { status: 404 })],
    ['network', async () => Promise.reject(new TypeError('Failed to fetch'))],
    ['no General', async () => new Response('[Other]\nx=1\n')],
  ];
  for (const [what, fetchFile] of cases) {
    clearLogJournal();
    const config = await loadAppConfig(fetchFile, () => ({ sections: [{ name: 'Other', entries: [['x', '1']] }] }));
    assert.equal(config.loaded, false, what);
    assert.ok(
      logJournal().some((r) => r.level === 'error' && r.message.startsWith(CONFIG_LOAD_FAILED)),
      what,
    );
  }
  const urls: string[] = [];
  const loaded = await loadAppConfig(
    async (url) => {
      urls.push(url);
      return new Response('');
    },
    () => general([['engine', 'yr']]),
  );
  assert.equal(loaded.engine, 'yr');
  assert.deepEqual(urls, [`/config.ini?v=${productVersion}`]);
});

test('the shipped config.ini, read by the engine, gives the shipped values', () => {
  const text = readFileSync(join(repoRoot, 'frontend', 'static', 'config.ini'), 'utf8');
  const config = AppConfig.fromIni(parseConfigIni(nodeEngine(), text));
  assert.equal(config.loaded, true);
  assert.equal(config.csfFile, 'generalmd.csf');
  assert.equal(config.engine, 'ra2');
  assert.equal(config.defaultLanguage, 'en-US');
  assert.deepEqual([config.viewportWidth, config.viewportHeight], [1024, 768]);
  assert.equal(config.gameresBaseUrl, '/cdn/game-res/v2/');
  assert.equal(config.gameResArchiveUrl, undefined);
  assert.equal(config.mapsBaseUrl, '/cdn/maps/');
  assert.equal(config.modsBaseUrl, '/cdn/mods/');
  assert.equal(config.serversUrl, 'servers.ini');
  assert.equal(config.breakingNewsUrl, '/breaking-news.html');
  assert.equal(config.oldClientsBaseUrl, '/old/');
  assert.equal(config.quickMatchEnabled, true);
  assert.equal(config.unrankedQueueEnabled, true);
  assert.equal(config.botsEnabled, true);
  assert.equal(config.debugLogging, 'wol');
  assert.equal(config.devMode, false);
});

test('config.ini through the engine: sections and keys in any case, lists, comments', () => {
  const text = [
    '; comment',
    '[general]',
    'ENGINE=yr ; trailing comment',
    'Viewport.Width=1280',
    'viewport.height="720"',
    '[CorsProxy]',
    '*[]=https://first/',
    '*[]=https://second/',
  ].join('\r\n');
  const config = AppConfig.fromIni(parseConfigIni(nodeEngine(), text));
  assert.equal(config.loaded, true);
  assert.equal(config.engine, 'yr');
  assert.deepEqual([config.viewportWidth, config.viewportHeight], [1280, 720]);
  assert.equal(config.corsProxyFor('anywhere.example'), 'https://first/');
});
