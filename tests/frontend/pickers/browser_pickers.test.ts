import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pickArchives, pickFolder, type PickerWindow } from '../../../frontend/frame/pickers';

type Listener = () => void;

// A window whose hidden file input answers `choose` when clicked: files
// (change), 'cancel' (its cancel event) or 'focus' (the window regains the
// focus without a choice).
function fakeWindow(choose: File[] | 'cancel' | 'focus', extra: Partial<PickerWindow> = {}) {
  const focus = new Set<Listener>();
  const inputs: Array<{ attributes: Record<string, string>; removed: boolean; multiple: boolean; accept: string }> = [];
  const doc = {
    createElement: () => {
      const listeners: Record<string, Listener> = {};
      const input = {
        type: '',
        multiple: false,
        accept: '',
        style: {},
        files: null as File[] | null,
        attributes: {} as Record<string, string>,
        removed: false,
        setAttribute: (name: string, value: string) => void (input.attributes[name] = value),
        addEventListener: (type: string, listener: Listener) => void (listeners[type] = listener),
        remove: () => void (input.removed = true),
        click: () =>
          setTimeout(() => {
            if (choose === 'cancel') listeners.cancel?.();
            else if (choose === 'focus') for (const l of focus) l();
            else {
              input.files = choose;
              listeners.change?.();
            }
          }, 0),
      };
      inputs.push(input);
      return input;
    },
    body: { append: () => {} },
  };
  const win = {
    document: doc as unknown as Document,
    addEventListener: (_: 'focus', l: Listener) => void focus.add(l),
    removeEventListener: (_: 'focus', l: Listener) => void focus.delete(l),
    setTimeout: (handler: () => void, ms: number) => setTimeout(handler, ms),
    ...extra,
  };
  return { win, inputs, focus };
}

function folderFile(relative: string, text: string): File {
  const file = new File([text], relative.slice(relative.lastIndexOf('/') + 1));
  Object.defineProperty(file, 'webkitRelativePath', { value: relative });
  return file;
}

const abort = () => Promise.reject(Object.assign(new Error('The user aborted a request.'), { name: 'AbortError' }));

test('every picker returns nothing when the user cancels', async () => {
  for (const choose of ['cancel', 'focus'] as const) {
    const { win, inputs, focus } = fakeWindow(choose);
    assert.equal(await pickArchives({ win }), undefined, `archive input, ${choose}`);
    assert.equal(await pickFolder({ win }), undefined, `folder input, ${choose}`);
    assert.ok(
      inputs.every((i) => i.removed),
      'the inputs are removed',
    );
    assert.equal(focus.size, 0, 'the focus listeners are removed');
  }
  const pickers = fakeWindow([], { showOpenFilePicker: abort, showDirectoryPicker: abort }).win;
  assert.equal(await pickArchives({ win: pickers }), undefined, 'open picker aborted');
  assert.equal(await pickFolder({ win: pickers }), undefined, 'directory picker aborted');
});

test('a folder through the hidden input loses its top folder and is named after it', async () => {
  const { win, inputs } = fakeWindow([folderFile('MyMod/rules.ini', 'r'), folderFile('MyMod/art/Art.ini', 'a')]);
  const source = await pickFolder({ win });
  assert.equal(inputs[0]!.attributes.webkitdirectory, '');
  assert.equal(source?.kind, 'directory');
  assert.equal(source?.name, 'MyMod');
  assert.deepEqual(source?.files, [
    { path: 'rules.ini', size: 1 },
    { path: 'art/Art.ini', size: 1 },
  ]);
  assert.equal(await new Response(await source!.readFile('ART/art.INI')).text(), 'a');
  await assert.rejects(source!.readFile('none.ini'), { message: 'Selected content file is missing: none.ini' });

  const twice = fakeWindow([folderFile('M/a.ini', 'x'), folderFile('M/A.INI', 'y')]).win;
  await assert.rejects(pickFolder({ win: twice }), { message: 'Selected content contains duplicate path: A.INI' });
});

test('the archive input asks for archives and refuses another extension before unpacking', async () => {
  const { win, inputs } = fakeWindow([new File(['x'], 'notes.txt')]);
  await assert.rejects(pickArchives({ win }), {
    name: 'InvalidArchiveError',
    message: 'Unsupported archive format: "notes.txt"',
  });
  assert.equal(inputs[0]!.multiple, true);
  assert.match(inputs[0]!.accept, /^\.zip,\.7z,\.rar,application\/zip/);
});
