// The harness's own command line: checked before any window opens, so no
// display is needed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { e2eBinary } from './lib/harness.mjs';

test('kestrum-e2e: --help on standard output, usage errors exit 2 with one line', () => {
  assert.ok(existsSync(e2eBinary), `missing ${e2eBinary}`);
  const help = spawnSync(e2eBinary, ['--help'], { encoding: 'utf8' });
  assert.equal(help.status, 0);
  assert.match(help.stdout, /^Usage: kestrum-e2e /);
  assert.equal(help.stderr, '');
  const cases = [
    [['--timeout', 'abc'], /^kestrum-e2e: --timeout needs a whole number of seconds from 1 to 86400, not "abc"/],
    [['--timeout', '0'], /not "0"/],
    [['--timeout', '-5'], /not "-5"/],
    [['--eval'], /^kestrum-e2e: --eval needs a value/],
    [['--frob'], /^kestrum-e2e: unknown argument --frob/],
    [['--eval', '/nonexistent/script.js'], /^kestrum-e2e: cannot read \/nonexistent\/script\.js/],
  ];
  for (const [args, message] of cases) {
    const r = spawnSync(e2eBinary, args, { encoding: 'utf8', env: { ...process.env, DISPLAY: '' } });
    assert.equal(r.status, 2, args.join(' '));
    assert.match(r.stderr, message, args.join(' '));
    assert.equal(r.stderr.trim().split('\n').length, 1, r.stderr);
  }
});
