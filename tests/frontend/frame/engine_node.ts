// Loads the engine module built for Node (the synchronous build of the
// WebAssembly preset). KESTRUM_WASM_BUILD names another build folder. A
// missing module fails the test that asked for it: a suite that skipped
// silently would drop out of the totals.
import { createRequire } from 'node:module';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { openEngineDoor, type EngineDoor, type EngineModule } from '../../../frontend/engine/engine_module';

export const repoRoot = process.env.KESTRUM_ROOT ?? process.cwd();
// The product version as its one source, the file VERSION, states it.
export const productVersion = readFileSync(join(repoRoot, 'VERSION'), 'utf8').trim();

let engine: EngineModule | undefined;

// The module as the bindings answer (envelopes).
export function nodeEngineModule(): EngineModule {
  if (engine) return engine;
  const folder = process.env.KESTRUM_WASM_BUILD ?? join(repoRoot, 'build', 'wasm');
  const file = join(folder, 'kestrum_engine_node.cjs');
  if (!existsSync(file)) throw new Error(`missing ${file}: build the wasm preset first`);
  const factory = createRequire(import.meta.url)(file) as () => EngineModule;
  engine = factory();
  return engine;
}

// The module as the page uses it: values out, named errors thrown.
export function nodeEngine(): EngineDoor {
  return openEngineDoor(nodeEngineModule());
}
