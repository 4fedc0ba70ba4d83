import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadErrorText } from '../../../frontend/frame/load_errors';
import { NameNotAllowedError } from '../../../frontend/frame/storage/errors';

const named = (name: string, message = '', extra: Record<string, unknown> = {}) =>
  Object.assign(new Error(message), { name }, extra);

// Keys come back as "<key>[args]" so the table shows which text was chosen.
const strings = {
  get: (key: string, ...args: Array<string | number>) => (args.length ? `${key}[${args.join(',')}]` : key),
};

test('load errors choose their detail', () => {
  const base = 'ts:import_load_files_failed';
  const cases: Array<[unknown, string, boolean]> = [
    [named('ChecksumError', 'bad', { fileName: 'ra2.mix' }), `${base}\n\nts:import_checksum_mismatch[ra2.mix]`, false],
    [
      named('FileNotFoundError', 'missing', { fileName: 'language.mix' }),
      `${base}\n\nts:import_file_not_found[language.mix]`,
      false,
    ],
    [named('DownloadError'), `${base}\n\nts:downloadfailed`, false],
    [new TypeError('Failed to fetch'), `${base}\n\nts:downloadfailed`, false],
    [new Error('XHR error 0'), `${base}\n\nts:downloadfailed`, false],
    [named('NoStorageError'), `${base}\n\nts:import_no_storage`, false],
    [new RangeError('Array buffer allocation failed'), `${base}\n\nts:gameinitoom`, false],
    [new Error('Out of memory'), `${base}\n\nts:gameinitoom`, false],
    [named('StorageQuotaError'), `${base}\n\nts:storage_quota_exceeded`, false],
    [named('QuotaExceededError'), `${base}\n\nts:storage_quota_exceeded`, false],
    [named('IOError', 'disk'), `${base}\n\nts:storage_io_error`, true],
    [new NameNotAllowedError(), `${base}\n\nts:storage_io_error`, true],
  ];
  for (const [error, text, fatal] of cases) {
    const result = loadErrorText(error, strings);
    assert.equal(result.text, text, String(error));
    assert.equal(result.fatal, fatal, String(error));
    assert.equal(result.explained, true, String(error));
  }
  assert.deepEqual(loadErrorText(new Error('something else'), strings), { text: base, fatal: false, explained: false });
});
