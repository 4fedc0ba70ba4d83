#!/usr/bin/env node
// kestrum-match over the WebAssembly engine: the same program as the native
// one (tools/kestrum-match), with the same arguments and the same output.
// Emscripten's Node output is a CommonJS script; this launcher loads it from
// beside itself, and it reads the command line from process.argv.
import { createRequire } from 'node:module';

createRequire(import.meta.url)('./kestrum-match.cjs');
