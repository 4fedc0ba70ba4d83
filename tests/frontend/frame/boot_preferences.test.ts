import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  GameResSourceType,
  parseGameResConfig,
  readSavedGameResSource,
  saveGameResSource,
  serializeGameResConfig,
} from '../../../frontend/frame/application';
import { readBootOptions } from '../../../frontend/frame/general_options';
import { clearLogJournal, logJournal } from '../../../frontend/frame/log';

function memoryStorage(values: Record<string, string> = {}) {
  const map = new Map(Object.entries(values));
  return {
    map,
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
    removeItem: (key: string) => void map.delete(key),
  };
}

const b64 = (text: string) => Buffer.from(text, 'utf8').toString('base64');
// The general options as the settings screen stores them: scroll rate, flyer
// helper, the graphics record in Base64, then the switches.
const options = (graphics: string) => `12,1,${b64(graphics)},1,0,1,1,1,111110`;

test('the preferred resolution comes from the graphics record of the general options', () => {
  const cases: Array<[string | undefined, { width: number; height: number } | undefined, boolean]> = [
    [options('High,High,1280x720,60,1'), { width: 1280, height: 720 }, false],
    [options('Low,Off,800x600,0'), { width: 800, height: 600 }, false],
    [options('High,High,,60,1'), undefined, false], // fit to window
    ['12,1', undefined, false], // fields after the first may be missing
    [undefined, undefined, false],
    ['12,1,%%%', undefined, true],
    [options('High,High,wide,60,1'), undefined, true],
  ];
  for (const [stored, resolution, warned] of cases) {
    clearLogJournal();
    const storage = memoryStorage(stored === undefined ? {} : { _r_opts_v3: stored });
    assert.deepEqual(readBootOptions(storage), resolution ? { resolution } : {}, stored);
    assert.equal(
      logJournal().some((r) => r.level === 'warn'),
      warned,
      stored,
    );
  }
});

test('the saved game-resource source: its text form, what is ignored, what is kept', () => {
  const forms: Array<[string, { source: GameResSourceType; cdnUrl?: string }]> = [
    ['0', { source: GameResSourceType.Archive }],
    ['2', { source: GameResSourceType.Local }],
    ['1', { source: GameResSourceType.Cdn }],
    [
      '1,https%3A%2F%2Fcdn.example%2Fgame%20res%2Fv2%2F',
      { source: GameResSourceType.Cdn, cdnUrl: 'https://cdn.example/game res/v2/' },
    ],
  ];
  for (const [text, config] of forms) {
    assert.deepEqual(parseGameResConfig(text), config, text);
    assert.equal(serializeGameResConfig(config), text, text);
  }
  for (const text of ['7', 'x', '{"type":"local"}']) {
    assert.throws(() => parseGameResConfig(text), {
      message: `Unknown game res source type number: "${text.split(',')[0]}"`,
    });
  }

  const read = (stored: string, gameresBaseUrl?: string) =>
    readSavedGameResSource(memoryStorage({ _r_gameRes: stored }), { gameresBaseUrl });
  assert.deepEqual(read('2'), { source: GameResSourceType.Local });
  assert.equal(read('1'), undefined); // a download source with nowhere to download from
  assert.deepEqual(read('1', '/cdn/game-res/v2/'), { source: GameResSourceType.Cdn });
  assert.deepEqual(read('1,%2Fmirror%2F'), { source: GameResSourceType.Cdn, cdnUrl: '/mirror/' });
  assert.equal(read('9'), undefined);
  assert.equal(readSavedGameResSource(memoryStorage(), { gameresBaseUrl: undefined }), undefined);

  const storage = memoryStorage({ _r_gameRes: '2' });
  saveGameResSource(storage, { source: GameResSourceType.Cdn, cdnUrl: '/cdn/' });
  assert.equal(storage.map.has('_r_gameRes'), false);
  saveGameResSource(storage, { source: GameResSourceType.Archive });
  assert.equal(storage.map.get('_r_gameRes'), '0');
});
