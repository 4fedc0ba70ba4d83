// scripts/test.sh's counting (scripts/lib/test_counts.sh) on canned logs: a
// skipped test shows in the summary, and a run that counted no test fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

const gtestLog = `[==========] 67 tests from 14 test suites ran. (11049 ms total)
[  PASSED  ] 65 tests.
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] ModImport.UnreadableFile
[  FAILED  ] 1 test, listed below:
[  FAILED  ] ModImport.Other
`;
// --gtest_brief prints each failed test but not the "listed below" summary.
const gtestBrief = `[  FAILED  ] Theater.MissingPalette (0 ms)
[==========] 2 tests from 1 test suite ran. (1 ms total)
[  PASSED  ] 1 test.
`;
const gtestNothing = `[==========] 0 tests from 0 test suites ran. (0 ms total)
[  PASSED  ] 0 tests.
`;
const nodeFiltered = `✔ alpha one (1.4ms)
﹣ beta two (0.1ms) # test name does not match pattern
﹣ gamma (0.1ms) # SKIP not on this machine
ℹ tests 3
ℹ pass 1
ℹ fail 0
ℹ cancelled 0
ℹ skipped 2
ℹ todo 0
`;
const nodeTap = `not ok 2 - slow one
# tests 4
# pass 2
# fail 0
# cancelled 1
# skipped 0
# todo 1
`;

// Each case: [runner, log text, exit status, filter, expected suite line].
const cases = [
  ['gtest', gtestLog, 1, '', '== s: 65 passed, 1 failed, 1 skipped; log: LOG'],
  ['gtest', gtestBrief, 1, '', '== s: 1 passed, 1 failed, 0 skipped; log: LOG'],
  ['gtest', gtestNothing, 0, 'NoSuch', '== s: 0 passed, 0 failed, 0 skipped (no test matches the filter "NoSuch")'],
  ['gtest', gtestNothing, 0, '', '== s: 0 passed, 1 failed, 0 skipped (no test ran); log: LOG'],
  [
    'gtest',
    'Segmentation fault\n',
    139,
    '',
    '== s: 0 passed, 1 failed, 0 skipped (the runner failed with status 139); log: LOG',
  ],
  ['node', nodeFiltered, 0, 'alpha', '== s: 1 passed, 0 failed, 1 skipped'],
  ['node', nodeTap, 1, '', '== s: 2 passed, 1 failed, 1 skipped; log: LOG'],
];

test('suite lines and the summary count passed, failed and skipped tests', () => {
  const work = mkdtempSync(join(tmpdir(), 'kestrum-counts-'));
  try {
    const script = [`source ${JSON.stringify(join(repoRoot, 'scripts', 'lib', 'test_counts.sh'))}`];
    const expected = [];
    cases.forEach(([runner, text, status, filter, line], i) => {
      const log = join(work, `${i}.log`);
      writeFileSync(log, text);
      script.push(`test_filter=${JSON.stringify(filter)}`);
      script.push(`add_suite s ${status} $(${runner}_counts ${JSON.stringify(log)}) ${JSON.stringify(log)}`);
      expected.push(line.replace('LOG', log));
    });
    script.push('summary_line');
    const r = spawnSync('bash', ['-c', script.join('\n')], { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    assert.deepEqual(r.stdout.trim().split('\n'), [...expected, '69 passed, 5 failed, 3 skipped']);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test("a suite keeps its runner's exit status", () => {
  const work = mkdtempSync(join(tmpdir(), 'kestrum-counts-'));
  try {
    const lib = JSON.stringify(join(repoRoot, 'scripts', 'lib', 'test_counts.sh'));
    const log = JSON.stringify(join(work, 'run.log'));
    const r = spawnSync(
      'bash',
      ['-c', `set -o pipefail; source ${lib}; run_logged ${log} bash -c 'echo out; exit 3'; echo "status $?"`],
      {
        encoding: 'utf8',
      },
    );
    assert.equal(r.stdout.trim(), 'status 3', r.stderr);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test('test.sh fails a filter that matches nothing in any suite, naming it', () => {
  const logs = mkdtempSync(join(tmpdir(), 'kestrum-test-logs-'));
  try {
    const r = spawnSync(join(repoRoot, 'scripts', 'test.sh'), ['--filter', 'NoTestIsNamedLikeThis', 'engine'], {
      encoding: 'utf8',
      env: { ...process.env, KESTRUM_SKIP_BUILD: '1', KESTRUM_TEST_LOG_DIR: logs },
    });
    assert.equal(r.status, 1, r.stdout);
    const lines = r.stdout.trim().split('\n');
    assert.ok(
      lines.includes('== engine: 0 passed, 0 failed, 0 skipped (no test matches the filter "NoTestIsNamedLikeThis")'),
      r.stdout,
    );
    assert.deepEqual(lines.slice(-2), [
      '== no test in the suites run matches the filter "NoTestIsNamedLikeThis"',
      '0 passed, 1 failed, 0 skipped',
    ]);
  } finally {
    rmSync(logs, { recursive: true, force: true });
  }
});
