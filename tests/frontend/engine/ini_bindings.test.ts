import { test } from 'node:test';
import assert from 'node:assert/strict';
import { nodeEngine, nodeEngineModule } from '../frame/engine_node';

const load = nodeEngine;

test('config text parses into ordered sections and writes back exactly', () => {
  const engine = load();
  const sections = engine.parseIni(
    '[Video]\nWidth = 1024 ; px\n[Keys]\nGroup[]=1\nGroup[]=2\nName=Zoë\u3000\n[video]\nHeight=768',
  );
  assert.deepEqual(sections, [
    { name: '__ROOT__', entries: [] },
    {
      name: 'Video',
      entries: [
        { key: 'Width', value: '1024' },
        { key: 'Height', value: '768' },
      ],
    },
    {
      name: 'Keys',
      entries: [
        { key: 'Group', value: ['1', '2'] },
        { key: 'Name', value: 'Zoë' },
      ],
    },
  ]);
  assert.equal(
    engine.serializeIni(sections),
    '[__ROOT__]\r\n\r\n[Video]\r\nWidth=1024\r\nHeight=768\r\n\r\n[Keys]\r\nGroup[]=1\r\nGroup[]=2\r\nName=Zoë\r\n',
  );
});

test('plain objects serialise with subsections', () => {
  const engine = load();
  assert.equal(
    engine.serializeIni({ Hotkeys: { Stop: 'S', Sub: { Deploy: 'D' } }, '3': { A: ['x'] } }),
    '[3]\r\nA[]=x\r\n\r\n[Hotkeys]\r\nStop=S\r\n\r\n[Hotkeys.Sub]\r\nDeploy=D\r\n',
  );
});

test('awkward texts cross the door both ways unchanged', () => {
  const engine = load();
  const values = ['say "hi"', 'C:\\path\\', 'tab\there', 'Zoë 日本 😀', '{"json": [1]}'];
  const sections = engine.parseIni(`[S]\n${values.map((v, i) => `k${i}=${v}`).join('\n')}\n`);
  assert.deepEqual(
    sections[1]!.entries.map((e) => e.value),
    values,
  );
  assert.equal(engine.parseIni(engine.serializeIni(sections))[1]!.entries.length, values.length);
  // Members the writer cannot use (numbers, null) are skipped as before; list items are written as String() does.
  assert.equal(engine.serializeIni({ A: { n: 5, z: null, l: [1, true] } } as never), '[A]\r\nl[]=1\r\nl[]=true\r\n');
});

test('a packed buffer that does not hold what it says is refused', () => {
  const module = nodeEngineModule();
  for (const bytes of [
    new Uint8Array([2, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255]),
    new Uint8Array([9, 0, 0, 0, 0, 0, 0, 0]),
    new Uint8Array(2),
  ]) {
    assert.deepEqual(module.serializeIni(bytes), {
      ok: false,
      error: { name: 'Error', message: 'Malformed data from the page' },
    });
  }
});
