import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { GamePathError, gamePathKey, normalizeGamePath } from '../../../frontend/frame/game_path';
import { repoRoot } from './engine_node';

const unescape = (field: string) =>
  field.replace(/\\(.)/g, (_, c: string) => (c === 't' ? '\t' : c === '0' ? '\0' : c));

test('game paths normalise and key as the shared case table says', () => {
  const text = readFileSync(join(repoRoot, 'tests', 'data', 'game_paths.tsv'), 'utf8');
  const rows = text
    .split('\n')
    .filter((line) => line !== '' && !line.startsWith('#'))
    .map((line) => line.split('\t').map(unescape));
  assert.ok(rows.length >= 10);
  for (const [input = '', kind, first, second] of rows) {
    if (kind === 'error') {
      assert.throws(
        () => normalizeGamePath(input),
        (e: Error) => e instanceof GamePathError && e.message === first,
        input,
      );
      assert.throws(() => gamePathKey(input), GamePathError, input);
    } else {
      assert.equal(kind, 'ok', input);
      assert.equal(normalizeGamePath(input), first, input);
      assert.equal(gamePathKey(input), second, input);
    }
  }
});
