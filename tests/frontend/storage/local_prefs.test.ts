import { test } from 'node:test';
import assert from 'node:assert/strict';
import { LocalPrefs, StorageKey } from '../../../frontend/frame/storage/local_prefs';
import { memoryPrefs } from './storage_env';

test('keys carry the names other parts and older versions use', () => {
  assert.equal(StorageKey.GameRes, '_r_gameRes');
  assert.equal(StorageKey.Options, '_r_opts_v3');
  assert.equal(StorageKey.LastGpuTier, '_r_last_gpu');
  assert.equal(StorageKey.PreferredGameOpts, '_r_hostOpts');
  assert.equal(StorageKey.BackgroundResume, '_r_background_resume');
  const values = Object.values(StorageKey);
  assert.equal(new Set(values).size, values.length);
  assert.ok(values.every((k) => k.startsWith('_r_')));
});

test('values read back; booleans and numbers parse by the fixed rules', () => {
  const { prefs, values } = memoryPrefs();
  assert.equal(prefs.getItem(StorageKey.LastMap), undefined);
  prefs.setItem(StorageKey.LastMap, 'tour of egypt.map');
  assert.equal(prefs.getItem(StorageKey.LastMap), 'tour of egypt.map');
  prefs.removeItem(StorageKey.LastMap);
  assert.equal(values.has('_r_lastMap'), false);

  const bools: [string | undefined, boolean][] = [
    ['true', true],
    ['1', true],
    ['TRUE', false],
    ['yes', false],
    ['0', false],
    [undefined, false],
  ];
  for (const [stored, want] of bools) {
    if (stored === undefined) values.delete('_r_taunts');
    else values.set('_r_taunts', stored);
    assert.equal(prefs.getBool(StorageKey.TauntsEnabled), want, String(stored));
  }
  const numbers: [string | undefined, number][] = [
    ['42', 42],
    ['-1.5', -1.5],
    ['abc', 0],
    ['', 0],
    [undefined, 0],
  ];
  for (const [stored, want] of numbers) {
    if (stored === undefined) values.delete('_r_lastStartPos');
    else values.set('_r_lastStartPos', stored);
    assert.equal(prefs.getNumber(StorageKey.LastPlayerStartPos), want, String(stored));
  }
});

test('a refusing storage is logged and counts as missing or not written', () => {
  const warnings: string[] = [];
  const refusing = {
    getItem: () => {
      throw new DOMException('denied', 'SecurityError');
    },
    setItem: () => {
      throw new DOMException('full', 'QuotaExceededError');
    },
    removeItem: () => {
      throw new DOMException('denied', 'SecurityError');
    },
  };
  const prefs = new LocalPrefs(
    () => refusing,
    (m) => warnings.push(m),
  );
  assert.equal(prefs.getItem('_r_lastMap'), undefined);
  assert.equal(prefs.getBool('_r_taunts'), false);
  assert.equal(prefs.setItem('_r_lastMap', 'x'), false);
  assert.equal(prefs.removeItem('_r_lastMap'), false);
  assert.deepEqual(warnings, [
    'Unable to read key _r_lastMap from storage.',
    'Unable to read key _r_taunts from storage.',
    'Unable to write key _r_lastMap to storage.',
    'Unable to remove key _r_lastMap from storage.',
  ]);
  const none = new LocalPrefs(
    () => undefined,
    (m) => warnings.push(m),
  );
  assert.equal(none.getItem('_r_gameRes'), undefined);
});
