import { test } from 'node:test';
import assert from 'node:assert/strict';
import { GameRes, type GameResAnswer, type GameResEnvironment } from '../../../frontend/frame/gameres_import/game_res';
import { GameResSourceType } from '../../../frontend/frame/gameres_import/game_res_config';
import { contentProfile } from '../../../frontend/frame/gameres_import/profiles';
import { FileNotFoundError } from '../../../frontend/frame/storage/errors';
import { RealFileSystemDir } from '../../../frontend/frame/storage/real_file_system_dir';
import { MemoryStorage } from '../fakes/memory_storage';

interface Script {
  storage?: MemoryStorage | undefined;
  answers?: Array<GameResAnswer | undefined>;
  importFails?: unknown[];
  loadFails?: unknown[];
  desktopHost?: boolean;
  cdnConfigured?: boolean;
  selectedMod?: string;
}

function phase(script: Script) {
  const calls: string[] = [];
  const prompts: boolean[] = [];
  const answers = [...(script.answers ?? [])];
  const importFails = [...(script.importFails ?? [])];
  const loadFails = [...(script.loadFails ?? [])];
  const storage = 'storage' in script ? script.storage : new MemoryStorage();
  const env: GameResEnvironment = {
    desktopHost: script.desktopHost ?? false,
    nativeShell: false,
    profile: contentProfile('ra2'),
    config: script.cdnConfigured ? { gameresBaseUrl: 'https://cdn.invalid/' } : {},
    ...(script.selectedMod ? { selectedMod: script.selectedMod } : {}),
    openStorage: async () => (storage ? new RealFileSystemDir(storage.root) : undefined),
    fetch: async () => new Response('', { status: 404 }),
    box: {
      promptForGameRes: async (_url, closable) => {
        prompts.push(closable);
        if (answers.length === 0) throw new Error('no more answers');
        return answers.shift();
      },
    },
    importer: {
      import: async (source, target) => {
        calls.push(`import ${source.kind}`);
        const failure = importFails.shift();
        if (failure) throw failure;
        for (const name of ['ra2.mix', 'language.mix', 'multi.mix']) await target.writeFile(new Uint8Array([1]), name);
      },
    },
    load: async (_storage, options) => {
      calls.push(`load${options.lenientChecksums ? ' lenient' : ''}`);
      const failure = loadFails.shift();
      if (failure) throw failure;
      return { archives: ['ra2.mix'], cssVariables: [] };
    },
    progress: () => {},
    progressDone: () => {},
    setSplashBackground: () => {},
    randomId: () => 'id1',
  };
  const errors: string[] = [];
  const run = (saved?: Parameters<GameRes['init']>[0]) =>
    new GameRes(env).init(
      saved,
      async (error) => void errors.push(`load: ${(error as Error).message}`),
      async (error) => void errors.push(`import: ${(error as Error).message}`),
    );
  return { run, calls, prompts, errors, storage };
}

function withGame(): MemoryStorage {
  const storage = new MemoryStorage();
  for (const name of ['ra2.mix', 'language.mix', 'multi.mix']) storage.put(name, 'x');
  return storage;
}

test('game files already in storage are loaded and the local source is chosen', async () => {
  const p = phase({ storage: withGame() });
  const outcome = await p.run();
  assert.deepEqual(outcome, {
    config: { source: GameResSourceType.Local },
    resources: { archives: ['ra2.mix'], cssVariables: [] },
  });
  assert.deepEqual(p.prompts, []);
  // A saved local source stays as it is.
  assert.deepEqual(await phase({ storage: withGame() }).run({ source: GameResSourceType.Local }), {
    resources: { archives: ['ra2.mix'], cssVariables: [] },
  });
});

test('without game files the dialog loops until an import loads, showing every error', async () => {
  const p = phase({
    answers: [
      { kind: 'url', url: 'https://x.invalid/a.7z' },
      { kind: 'file', file: new Blob(['7z']) },
      { kind: 'file', file: new Blob(['7z']) },
    ],
    importFails: [new Error('download broke')],
    loadFails: [new Error('mount broke')],
  });
  const outcome = await p.run();
  assert.deepEqual(outcome.config, { source: GameResSourceType.Archive });
  assert.deepEqual(p.errors, ['import: download broke', 'load: mount broke']);
  assert.deepEqual(p.calls, ['import url', 'import file', 'load', 'import file', 'load']);
  assert.deepEqual(p.prompts, [false, false, false]);
});

test('a content source is staged in the cache, imported as a folder, then removed and disposed', async () => {
  let disposed = 0;
  const source = {
    kind: 'directory' as const,
    files: [{ path: 'RA2.MIX', size: 1 }],
    readFile: async () => new Blob(['x']).stream() as ReadableStream<Uint8Array>,
    dispose: async () => void (disposed += 1),
  };
  const p = phase({ answers: [{ kind: 'source', source }] });
  assert.deepEqual((await p.run()).config, { source: GameResSourceType.Local });
  assert.deepEqual(p.calls, ['import folder', 'load']);
  assert.equal(disposed, 1);
  assert.equal(await new RealFileSystemDir(p.storage!.root).containsEntry('cache/game-content-import-id1'), false);
});

test('a missing Taunts folder with every required file present counts as success', async () => {
  const taunts = new FileNotFoundError('Directory "Taunts" not found', { fileName: 'Taunts' });
  // A saved source whose load fails sends the phase to the dialog; the
  // archives are in storage, only the optional folder failed to import.
  const p = phase({
    storage: withGame(),
    answers: [{ kind: 'file', file: new Blob(['7z']) }],
    importFails: [taunts],
    loadFails: [new Error('first load')],
  });
  assert.deepEqual((await p.run({ source: GameResSourceType.Archive })).config, { source: GameResSourceType.Archive });
  assert.deepEqual(p.errors, ['load: first load']);
  assert.equal(await new RealFileSystemDir(p.storage!.root).containsEntry('Taunts'), true);
});

test('the dialog may be closed only with a download source configured, no mod and not on the desktop host', async (t) => {
  const cases: Array<[string, Script, boolean]> = [
    ['plain browser with a download source', { cdnConfigured: true }, true],
    ['no download source', {}, false],
    ['desktop host', { cdnConfigured: true, desktopHost: true }, false],
  ];
  for (const [name, script, closable] of cases) {
    await t.test(name, async () => {
      const p = phase({ ...script, answers: [{ kind: 'file', file: new Blob(['7z']) }] });
      await p.run();
      assert.deepEqual(p.prompts, [closable]);
    });
  }
  await t.test('closing a closable dialog chooses the download source', async () => {
    const p = phase({ cdnConfigured: true, answers: [undefined, { kind: 'file', file: new Blob(['7z']) }] });
    await p.run();
    assert.match(p.errors[0]!, /^load: /);
    assert.deepEqual(p.calls, ['import file', 'load']);
  });
  await t.test('a selected mod that is not installed is dropped', async () => {
    const p = phase({ storage: withGame(), selectedMod: 'gone' });
    await p.run();
    assert.deepEqual(p.calls, ['load']);
  });
  await t.test('an installed mod makes a checksum mismatch only a log', async () => {
    const storage = withGame();
    storage.put('mods/mymod/x.ini', '[A]');
    const p = phase({ storage, selectedMod: 'mymod' });
    await p.run();
    assert.deepEqual(p.calls, ['load lenient']);
  });
});

test('without storage an import of a file fails with NoStorageError and the dialog returns', async () => {
  const p = phase({ storage: undefined, answers: [{ kind: 'file', file: new Blob(['7z']) }] });
  await assert.rejects(p.run(), /no more answers/);
  assert.deepEqual(p.errors, ['import: No storage adapters available for import.']);
});
