// The in-memory handle API must fail the way browsers do, or tests built on
// it prove nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { MemoryStorage } from './memory_storage';

async function names(storage: MemoryStorage): Promise<string[]> {
  const out: string[] = [];
  for await (const [name] of storage.root.entries()) out.push(name);
  return out;
}

test('listing order, case rules and the WebKit-like refusals', async () => {
  const storage = new MemoryStorage({ order: (n) => [...n].sort().reverse() });
  for (const name of ['b', 'a', 'c']) storage.put(name, name);
  assert.deepEqual(await names(storage), ['c', 'b', 'a']);
  await assert.rejects(storage.root.getFileHandle('A'), { name: 'NotFoundError' });
  await assert.rejects(storage.root.getDirectoryHandle('a'), { name: 'TypeMismatchError' });
  await assert.rejects(storage.root.getFileHandle('x/y', { create: true }), TypeError);
  storage.put('full/inner', 'x');
  await assert.rejects(storage.root.removeEntry('full'), { name: 'UnknownError' });

  const folding = new MemoryStorage({ caseSensitive: false });
  folding.put('Rules.ini', 'r');
  assert.equal((await (await folding.root.getFileHandle('RULES.INI')).getFile()).name, 'Rules.ini');
});

test('writes commit on close, count against the quota and fail on the n-th call', async () => {
  const storage = new MemoryStorage({ quotaBytes: 10, failAt: { write: 3 } });
  const handle = await storage.root.getFileHandle('f', { create: true });
  const w = await handle.createWritable!();
  await w.write(new Uint8Array(4));
  assert.equal((await handle.getFile()).size, 0, 'nothing visible before close');
  assert.equal(storage.usedBytes(), 4);
  await w.write(new Uint8Array(4));
  await assert.rejects(w.write(new Uint8Array(1)), { name: 'UnknownError' });
  await w.close();
  assert.equal((await handle.getFile()).size, 8);
  const w2 = await handle.createWritable!();
  await assert.rejects(w2.write(new Uint8Array(3)), { name: 'QuotaExceededError' });
  await w2.abort();
  assert.equal((await handle.getFile()).size, 8);
});

test('move with one or two arguments, absent when switched off, failing on the n-th call', async () => {
  const storage = new MemoryStorage({ failAt: { move: 2 } });
  storage.put('a.ini', 'a');
  storage.mkdir('sub');
  const handle = await storage.root.getFileHandle('a.ini');
  await handle.move!(await storage.root.getDirectoryHandle('sub'), 'b.ini');
  assert.deepEqual(storage.paths(), ['sub/', 'sub/b.ini']);
  await assert.rejects(handle.move!('c.ini'), { name: 'UnknownError' });
  await handle.move!('c.ini');
  assert.deepEqual(storage.paths(), ['sub/', 'sub/c.ini']);
  assert.equal(await (await handle.getFile()).text(), 'a');

  const noMove = new MemoryStorage({ move: false, createWritable: false, failAt: { remove: 1 } });
  noMove.put('x', 'x');
  const x = await noMove.root.getFileHandle('x');
  assert.equal(x.move, undefined);
  assert.equal(x.createWritable, undefined);
  await assert.rejects(noMove.root.removeEntry('x'), { name: 'UnknownError' });
  await noMove.root.removeEntry('x');
  assert.deepEqual(noMove.paths(), []);
  await assert.rejects(x.getFile(), { name: 'NotFoundError' });
});
