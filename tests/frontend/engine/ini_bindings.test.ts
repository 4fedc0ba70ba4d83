import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

type IniValue = string | string[];
interface IniSectionData {
  name: string;
  entries: { key: string; value: IniValue }[];
  sections?: IniSectionData[];
}
interface IniModule {
  parseIni(text: string): IniSectionData[];
  serializeIni(data: IniSectionData[] | Record<string, unknown>): string;
}

// KESTRUM_ENGINE_NODE points at another build of the module.
const modulePath =
  process.env['KESTRUM_ENGINE_NODE'] ?? join(process.env.KESTRUM_ROOT ?? '.', 'build', 'wasm', 'kestrum_engine_node.cjs');
const load = () => (createRequire(import.meta.url)(modulePath) as () => IniModule)();

test('config text parses into ordered sections and writes back exactly', { skip: !existsSync(modulePath) }, () => {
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

test('plain objects serialise with subsections', { skip: !existsSync(modulePath) }, () => {
  const engine = load();
  assert.equal(
    engine.serializeIni({ Hotkeys: { Stop: 'S', Sub: { Deploy: 'D' } }, '3': { A: ['x'] } }),
    '[3]\r\nA[]=x\r\n\r\n[Hotkeys]\r\nStop=S\r\n\r\n[Hotkeys.Sub]\r\nDeploy=D\r\n',
  );
});
