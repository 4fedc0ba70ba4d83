// Entry module of the page. Until the application's boot lands it proves the
// chain host -> page -> engine: the engine module is instantiated from the
// embedded table and reports its version.
import { loadEngineModule } from '../engine/engine_module';

declare global {
  interface Window {
    __KESTRUM_PAGE__?: { ready: Promise<{ engineVersion: string; productName: string }> };
  }
}

async function start(): Promise<{ engineVersion: string; productName: string }> {
  const status = document.getElementById('velmar-root') ?? document.body;
  try {
    const engine = await loadEngineModule();
    const info = { engineVersion: engine.engineVersion(), productName: engine.productName() };
    status.textContent = `${info.productName} engine ${info.engineVersion}`;
    status.setAttribute('data-engine-version', info.engineVersion);
    return info;
  } catch (error) {
    status.textContent = `The engine could not be loaded: ${error instanceof Error ? error.message : String(error)}`;
    throw error;
  }
}

window.__KESTRUM_PAGE__ = { ready: start() };
