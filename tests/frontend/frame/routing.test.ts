import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Router, parseRoute, type RouteWindow } from '../../../frontend/frame/routing';
import { formatString } from '../../../frontend/frame/format_string';
import { clearLogJournal, logJournal } from '../../../frontend/frame/log';

function fakeRouteWindow(hash: string): RouteWindow & { fire(): void } {
  const listeners = new Set<() => void>();
  return {
    location: { hash },
    addEventListener: (_type, listener) => listeners.add(listener),
    removeEventListener: (_type, listener) => listeners.delete(listener),
    fire: () => listeners.forEach((l) => l()),
  };
}

test('routes pick a handler by their first segment', () => {
  const cases: Array<[string, string, string[]]> = [
    ['', '/', []],
    ['#', '/', []],
    ['#/', '/', []],
    ['#/shptest', '/shptest', []],
    ['#/replay/abc/x%20y', '/replay', ['abc', 'x y']],
    ['#nope', '', []],
  ];
  for (const [hash, handler, args] of cases) {
    const route = parseRoute(hash);
    assert.equal(route.handler, handler, hash);
    assert.deepEqual(route.args, args, hash);
  }
});

test('every change destroys the current handler first; an unknown route is logged', async () => {
  const win = fakeRouteWindow('#/');
  const events: string[] = [];
  const router = new Router(win);
  const handler = (name: string) => () => ({
    start: (args: string[]) => void events.push(`start ${name} ${args.join(',')}`),
    destroy: () => void events.push(`destroy ${name}`),
  });
  router.register('/', handler('menu'));
  router.register('/vxltest', handler('vxl'));
  router.listen();
  await router.route();
  win.location.hash = '#/vxltest/a';
  win.fire();
  await new Promise((resolve) => setTimeout(resolve, 0));
  clearLogJournal();
  win.location.hash = '#/nowhere';
  await router.route();
  assert.deepEqual(events, ['start menu ', 'destroy menu', 'start vxl a', 'destroy vxl']);
  assert.ok(
    logJournal().some((r) => r.level === 'warn' && r.message === '[Router] No controller exists for route "/nowhere"'),
  );
  await router.destroy();
});

test('formatString fills "%s" and "%d" in turn', () => {
  const cases: Array<[string, unknown[], string]> = [
    ['%s of %d', ['a', 3], 'a of 3'],
    ['%S and %D', [1, 2], '1 and 2'],
    ['only %s', ['one', 'two'], 'only one'],
    ['%s and %s', ['%s'], '%s and %s'],
    ['100% %s', ['sure'], '100% sure'],
    ['no placeholders', [], 'no placeholders'],
  ];
  for (const [text, values, expected] of cases) assert.equal(formatString(text, ...values), expected, text);
});
