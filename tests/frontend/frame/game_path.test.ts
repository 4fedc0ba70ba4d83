import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { GamePathError, gamePathKey, normalizeGamePath } from '../../../frontend/frame/game_path';
import { repoRoot } from './engine_node';

interface Case {
  input: string;
  normalized?: string;
  key?: string;
  error?: string;
}

test('game paths normalise and key as the shared case table says', () => {
  const table = JSON.parse(readFileSync(join(repoRoot, 'tests', 'data', 'game_paths.json'), 'utf8')) as { cases: Case[] };
  assert.ok(table.cases.length > 0);
  for (const c of table.cases) {
    if (c.error !== undefined) {
      assert.throws(() => normalizeGamePath(c.input), (e: Error) => e instanceof GamePathError && e.message === c.error, c.input);
      assert.throws(() => gamePathKey(c.input), GamePathError, c.input);
    } else {
      assert.equal(normalizeGamePath(c.input), c.normalized, c.input);
      assert.equal(gamePathKey(c.input), c.key, c.input);
    }
  }
});
