import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  CsfFormatError,
  EngineError,
  InvalidArchiveError,
  InvalidGamePathError,
  ReplayFormatError,
  doorError,
  openEngineDoor,
  unwrap,
  type EngineModule,
} from '../../../frontend/engine/engine_module';
import { GamePathError } from '../../../frontend/frame/game_path';
import { FileNotFoundError, IOError } from '../../../frontend/frame/storage/errors';
import { nodeEngineModule } from '../frame/engine_node';

test('bindings answer with the envelope; the door gives the value', () => {
  const module = nodeEngineModule();
  // Bulk results cross as one JSON text, which the door decodes.
  assert.deepEqual(module.parseIni(new TextEncoder().encode('[A]\nb=c')), {
    ok: true,
    value: '[{"name":"__ROOT__","entries":[]},{"name":"A","entries":[{"key":"b","value":"c"}]}]',
  });
  const door = openEngineDoor(module);
  assert.deepEqual(door.parseIni('[A]\nb=c'), [
    { name: '__ROOT__', entries: [] },
    { name: 'A', entries: [{ key: 'b', value: 'c' }] },
  ]);
  assert.equal(door.productName(), 'Kestrum');
  assert.equal(door.serializeIni({ A: { b: 'c' } }), '[A]\r\nb=c\r\n');
  const table = new module.StringTable();
  assert.deepEqual(table.setValue('k', 'v', 'nowhere'), {
    ok: false,
    error: { name: 'Error', message: 'Unknown string layer: nowhere' },
  });
  table.delete();
});

test('a failure becomes the error class the engine named', () => {
  const cases: Array<[string, new (...args: never[]) => Error]> = [
    ['FileNotFoundError', FileNotFoundError],
    ['IOError', IOError],
    ['InvalidGamePathError', GamePathError],
    ['InvalidArchiveError', InvalidArchiveError],
    ['CsfFormatError', CsfFormatError],
    ['ReplayFormatError', ReplayFormatError],
    ['RangeError', RangeError],
    ['Error', Error],
  ];
  for (const [name, type] of cases) {
    const error = doorError({ name, message: `m ${name}` });
    assert.ok(error instanceof type, name);
    assert.equal(error.name, name);
    assert.equal(error.message, `m ${name}`);
  }
  assert.ok(doorError({ name: 'InvalidGamePathError', message: '' }) instanceof InvalidGamePathError);
  const other = doorError({ name: 'GameModeError', message: 'bad mode' });
  assert.ok(other instanceof EngineError);
  assert.equal(other.name, 'GameModeError');
  // Names that are not classes of ours never reach Object's prototype.
  assert.ok(doorError({ name: 'constructor', message: '' }) instanceof EngineError);
  assert.throws(() => unwrap({ ok: false, error: { name: 'IOError', message: 'disk' } }), IOError);
});

test('a module without one of the declared bindings is refused when the door opens', () => {
  const { parseIni: _dropped, ...partial } = nodeEngineModule();
  assert.throws(() => openEngineDoor(partial as unknown as EngineModule), {
    message: 'The engine module has no binding "parseIni"',
  });
});
