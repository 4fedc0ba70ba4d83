import { test } from 'node:test';
import assert from 'node:assert/strict';
import { droppedContent, type DroppedEntry, type DropTransfer } from '../../../frontend/frame/pickers';

type Tree = { [name: string]: string | Tree };

// Entries as the entries API hands them out: a directory reader answers in
// batches of `batch` and then with an empty batch.
function entry(name: string, node: string | Tree, batch = 2): DroppedEntry {
  if (typeof node === 'string') {
    return {
      isFile: true,
      isDirectory: false,
      name,
      file: (ok: (f: File) => void) => ok(new File([node], name)),
    } as DroppedEntry;
  }
  const children = Object.entries(node).map(([n, child]) => entry(n, child, batch));
  return {
    isFile: false,
    isDirectory: true,
    name,
    createReader: () => {
      let at = 0;
      return { readEntries: (ok: (e: DroppedEntry[]) => void) => ok(children.slice(at, (at += batch))) };
    },
  } as DroppedEntry;
}

const transfer = (...items: Array<DroppedEntry | 'text'>): DropTransfer => ({
  items: items.map((item) =>
    item === 'text' ? { kind: 'string', webkitGetAsEntry: () => null } : { kind: 'file', webkitGetAsEntry: () => item },
  ),
});

test('a dropped folder is walked through every batch, named after it, with paths below it', async () => {
  const folder = entry('MyMod', {
    'rules.ini': 'r',
    art: { 'art.ini': 'a', 'b.shp': 'bb', 'c.shp': 'ccc' },
    'x.ini': 'x',
  });
  const source = await droppedContent(transfer(folder, entry('other.zip', 'z')));
  assert.equal(source?.kind, 'directory');
  assert.equal(source?.name, 'MyMod');
  assert.deepEqual(
    source?.files.map((f) => `${f.path}:${f.size}`),
    ['rules.ini:1', 'art/art.ini:1', 'art/b.shp:2', 'art/c.shp:3', 'x.ini:1'],
  );
  assert.equal(await new Response(await source!.readFile('ART/C.SHP')).text(), 'ccc');
  await assert.rejects(droppedContent(transfer(entry('Empty', { sub: {} }))), {
    message: 'The selected folder contains no readable files',
  });
});

test('a dropped file is an archive source; a drop with anything but files and folders is refused', async () => {
  const source = await droppedContent(transfer(entry('Mod.7z', 'packed')));
  assert.deepEqual([source?.kind, source?.name, source?.files], ['archives', 'Mod.7z', [{ path: 'Mod.7z', size: 6 }]]);
  assert.equal(await droppedContent(transfer(entry('a.zip', 'z'), 'text')), undefined);
  assert.equal(await droppedContent(transfer()), undefined);
  assert.equal(await droppedContent(null), undefined);
});
