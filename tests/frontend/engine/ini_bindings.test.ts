import { test } from 'node:test';
import assert from 'node:assert/strict';
import { nodeEngine } from '../frame/engine_node';

const load = nodeEngine;

test('config text parses into ordered sections and writes back exactly', () => {
  const engine = load();
  const sections = engine.parseIni('[Video]\nWidth = 1024 ; px\n[Keys]\nGroup[]=1\nGroup[]=2\nName=Zoë\u3000\n[video]\nHeight=768');
  assert.deepEqual(sections, [
    { name: '__ROOT__', entries: [] },
    { name: 'Video', entries: [ { key: 'Width', value: '1024' }, { key: 'Height', value: '768' } ] },
    { name: 'Keys', entries: [ { key: 'Group', value: ['1', '2'] }, { key: 'Name', value: 'Zoë' } ] },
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
