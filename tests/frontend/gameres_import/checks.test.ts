// The pure rules of the import: profile detection, the retail checksum check,
// the failure texts and the dialog's URL checks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  checkRetailChecksum,
  crcText,
  fileCrc32,
  RETAIL_CHECKSUMS,
} from '../../../frontend/frame/gameres_import/checksums';
import { checkArchiveUrl } from '../../../frontend/frame/gameres_import/dialog/url_check';
import {
  ArchiveDownloadError,
  ArchiveExtractionError,
  ChecksumError,
  NoWebAssemblyError,
} from '../../../frontend/frame/gameres_import/errors';
import { importErrorText } from '../../../frontend/frame/gameres_import/import_errors';
import { detectContentProfile } from '../../../frontend/frame/gameres_import/profiles';
import { InvalidArchiveError } from '../../../frontend/frame/pickers/errors';
import { DownloadError } from '../../../frontend/frame/resource_loading/download_error';
import { FileNotFoundError, NoStorageError, StorageQuotaError } from '../../../frontend/frame/storage/errors';
import { nodeEngine } from '../frame/engine_node';

const RA2 = ['ra2.mix', 'language.mix', 'multi.mix'];
const YR = [...RA2, 'ra2md.mix', 'langmd.mix', 'multimd.mix'];

test('profile detection: first match wins', () => {
  const cases: Array<[string[], string]> = [
    [[...YR, 'expandmo01.mix'], 'mental-omega'],
    [[...RA2, 'MultiMO12.MIX'], 'mental-omega'],
    [[...RA2, 'INI\\BattleClient_Extra.ini'], 'mental-omega'],
    [[...RA2, 'Missions/intro.map'], 'mental-omega'],
    [[...RA2, 'MapsMO3/a.map'], 'mental-omega'],
    [[...RA2, 'rulesmd.ini'], 'yr'],
    [[...RA2, 'save.yro'], 'yr'],
    [[...RA2, 'expandmd07.mix'], 'yr'],
    [[...RA2, 'battle.ini', 'langmd.mix'], 'yr'],
    [[...RA2, 'Battle.INI'], 'ra2'],
    [YR.map((name) => name.toUpperCase()), 'yr'],
    [RA2, 'ra2'],
    [[...RA2, '../escape.mix'], 'ra2'],
  ];
  for (const [paths, expected] of cases) assert.equal(detectContentProfile(paths), expected, paths.join(' '));
});

test('the retail checksum check', async () => {
  const engine = nodeEngine();
  const crc = (c: number, chunk: Uint8Array) => engine.crc32Continue(c, chunk);
  const vector = new TextEncoder().encode('123456789');
  assert.equal(crcText(await fileCrc32(new Blob([vector]), crc)), 'CBF43926');
  assert.equal(crc(crc(0, vector.subarray(0, 4)), vector.subarray(4)), 0xcbf43926, 'chunks continue the register');

  // No values shipped: every file passes.
  assert.deepEqual(RETAIL_CHECKSUMS, { 'ra2.mix': [], 'multi.mix': [] });
  await checkRetailChecksum('ra2.mix', new Blob(['anything']), crc);

  const table = { 'ra2.mix': [0x12345678, 0xcbf43926] };
  await checkRetailChecksum('ra2.mix', new Blob([vector]), crc, { table });
  const modified = new Blob([vector, 'x']);
  const modifiedCrc = crcText(await fileCrc32(modified, crc));
  await assert.rejects(checkRetailChecksum('ra2.mix', modified, crc, { table }), (error: unknown) => {
    assert.ok(error instanceof ChecksumError);
    assert.equal(
      error.message,
      `Checksum mismatch for "ra2.mix" (size: 10). Checksum "${modifiedCrc}" doesn't match known values: 12345678, CBF43926`,
    );
    assert.equal(error.fileName, 'ra2.mix');
    return true;
  });
  // With a mod active (or served files) a mismatch is only logged.
  await checkRetailChecksum('ra2.mix', modified, crc, { table, lenient: true });
});

test('each import failure has its text', () => {
  const strings = { get: (key: string, ...args: Array<string | number>) => [key, ...args].join('|') };
  const cause = (message: string) => new ArchiveExtractionError('extraction failed', { cause: new Error(message) });
  const cases: Array<[unknown, string]> = [
    [new FileNotFoundError('File "ra2.mix" not found', { fileName: 'ra2.mix' }), 'ts:import_file_not_found|ra2.mix'],
    [new InvalidArchiveError('bad'), 'ts:import_invalid_archive'],
    [cause('Cannot allocate memory'), 'ts:import_out_of_memory'],
    [cause('Data error'), 'ts:import_archive_extract_failed'],
    [new NoWebAssemblyError(), 'ts:import_no_web_assembly'],
    [new ChecksumError('Mix file "multi.mix" is empty', 'multi.mix'), 'ts:import_checksum_mismatch|multi.mix'],
    [new DownloadError('Failed to load 7z-wasm module'), 'ts:downloadfailed'],
    [new TypeError('NetworkError when attempting to fetch resource.'), 'ts:downloadfailed'],
    [new Error('CompileError: WebAssembly.instantiate(): expected magic word'), 'ts:downloadfailed'],
    [new NoStorageError(), 'ts:import_no_storage'],
    [new RangeError('Array buffer allocation failed'), 'ts:import_out_of_memory'],
    [new StorageQuotaError(), 'ts:storage_quota_exceeded'],
  ];
  for (const [error, detail] of cases) {
    assert.deepEqual(
      importErrorText(error, strings),
      { text: `ts:import_failed\n\n${detail}`, explained: true },
      String(error),
    );
  }
  assert.deepEqual(importErrorText(new ArchiveDownloadError('https://x.invalid/a.7z'), strings), {
    text: 'ts:import_archive_download_failed|https://x.invalid/a.7z',
    explained: true,
  });
  assert.deepEqual(importErrorText(new Error('something else'), strings), {
    text: 'ts:import_failed',
    explained: false,
  });
});

test('the dialog URL checks', () => {
  const cases: Array<[string, string, string]> = [
    ['https://example.org/game.7z', 'https:', 'ok'],
    ['http://example.org/game.7z', 'http:', 'ok'],
    ['  http://example.org/game.7z ', 'kestrum:', 'ok'],
    ['http://example.org/game.7z', 'https:', 'insecure'],
    ['ftp://example.org/game.7z', 'http:', 'invalid'],
    ['example.org/game.7z', 'http:', 'invalid'],
    ['', 'http:', 'invalid'],
  ];
  for (const [url, page, expected] of cases) assert.equal(checkArchiveUrl(url, page), expected, `${url} on ${page}`);
});
