import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  Autosaver,
  BACKGROUND_RESUME_KEY,
  ReplayManager,
  ReplayStorageMemStorage,
  resumableAutosave,
  type AutosaveMatch,
} from '../../../frontend/frame/replays';
import { LocalPrefs } from '../../../frontend/frame/storage/local_prefs';

// The store's codec is not what these tests look at: names pass unchanged.
const codec = { parseHeader: () => ({}) as never, rename: (text: string) => text, sanitizeName: (n: string) => n };
const identity = { engineVersion: '1.0', modHash: 'm', contentProfile: 'ra2', mod: null };

function setUp(options: { failWrites?: boolean } = {}) {
  const values = new Map<string, string>();
  const prefs = new LocalPrefs(
    () => ({
      getItem: (k: string) => values.get(k) ?? null,
      setItem: (k: string, v: string) => {
        if (options.failWrites) throw new Error('QuotaExceededError');
        values.set(k, v);
      },
      removeItem: (k: string) => void values.delete(k),
    }),
    () => {},
  );
  let n = 0;
  const replays = new ReplayManager(new ReplayStorageMemStorage(), codec, { newId: () => `save-${++n}` });
  const events: string[] = [];
  const match: AutosaveMatch & { ended: boolean } = {
    ended: false,
    pause: () => events.push('pause'),
    resume: () => events.push('resume'),
    hasEnded: () => match.ended,
    createAutosave: () => ({ name: '[AUTO] Duel - 3min', timestamp: 5, serialize: () => 'replay-text' }),
  };
  return { values, prefs, replays, events, match, autosaver: new Autosaver(match, replays, prefs, identity) };
}

test('hiding pauses and remembers a kept autosave; showing deletes it and resumes', async () => {
  const { values, prefs, replays, events, autosaver } = setUp();
  await autosaver.onHidden();
  const list = await replays.loadList();
  assert.deepEqual(
    list.map((e) => [e.name, e.keep]),
    [['[AUTO] Duel - 3min', true]],
  );
  assert.deepEqual(JSON.parse(values.get(BACKGROUND_RESUME_KEY)!), { id: list[0]!.id, ...identity });
  assert.equal(resumableAutosave(prefs, identity)?.id, list[0]!.id);
  assert.equal(resumableAutosave(prefs, { ...identity, modHash: 'other' }), undefined);

  await autosaver.onShown();
  assert.deepEqual(events, ['pause', 'resume']);
  assert.equal(values.has(BACKGROUND_RESUME_KEY), false);
  assert.deepEqual(await replays.loadList(), []);
  assert.equal(autosaver.currentGeneration, 2);
});

test('an autosave that finishes too late, after the end, or unremembered deletes itself', async () => {
  // The page comes back while the save is still being written.
  const late = setUp();
  const saving = late.autosaver.onHidden();
  await late.autosaver.onShown();
  await saving;
  assert.deepEqual(await late.replays.loadList(), []);
  assert.equal(late.values.has(BACKGROUND_RESUME_KEY), false);

  const ended = setUp();
  ended.match.ended = true;
  await ended.autosaver.onHidden();
  assert.deepEqual(await ended.replays.loadList(), []);

  const unwritable = setUp({ failWrites: true });
  await unwritable.autosaver.onHidden();
  assert.deepEqual(await unwritable.replays.loadList(), []);
});
