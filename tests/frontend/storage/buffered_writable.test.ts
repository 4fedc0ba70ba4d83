// The in-memory writable of the database and cache storage kinds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bufferedWritable } from '../../../frontend/frame/storage/handles';

async function text(parts: BlobPart[]): Promise<string> {
  return new Blob(parts).text();
}

test('a buffered write stores the kept data and copies of what was written, once, on close', async () => {
  const stored: string[] = [];
  const writable = bufferedWritable([new Blob(['old '])], async (parts) => {
    stored.push(await text(parts));
  });
  const bytes = new TextEncoder().encode('new');
  await writable.write(bytes);
  bytes.fill(0x78); // the caller may reuse its buffer
  await writable.write(' tail');
  assert.deepEqual(stored, []);
  await writable.close();
  assert.deepEqual(stored, ['old new tail']);
  await assert.rejects(writable.write('more'), TypeError);
  await assert.rejects(writable.close(), TypeError);
  assert.deepEqual(stored, ['old new tail']);
});

test('an aborted write stores nothing and a failing store leaves the stream closed', async () => {
  let calls = 0;
  const aborted = bufferedWritable([], async () => {
    calls += 1;
  });
  await aborted.write('lost');
  await aborted.abort();
  await assert.rejects(aborted.close(), TypeError);
  assert.equal(calls, 0);

  const failing = bufferedWritable([], async () => {
    throw new DOMException('gone', 'NotFoundError');
  });
  await assert.rejects(failing.close(), { name: 'NotFoundError' });
  await assert.rejects(failing.write('x'), TypeError);
});
