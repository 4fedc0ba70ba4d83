import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Strings } from '../../../frontend/engine/strings';
import { CsfFormatError } from '../../../frontend/engine/engine_module';
import { loadTranslations } from '../../../frontend/frame/translations';
import { clearLogJournal, logJournal } from '../../../frontend/frame/log';
import { nodeEngine, repoRoot } from './engine_node';

const localeDir = join(repoRoot, 'frontend', 'static', 'res', 'locale');
const readLocale = (name: string) =>
  JSON.parse(readFileSync(join(localeDir, `${name}.json`), 'utf8')) as Record<string, string>;

// Serves the shipped locale files; anything else is missing.
async function staticFetch(url: string): Promise<Response> {
  const match = /^\/res\/locale\/([A-Za-z-]+)\.json\?v=/.exec(url);
  if (!match) return new Response('not found', { status: 404 });
  try {
    return new Response(readFileSync(join(localeDir, `${match[1]}.json`)));
  } catch {
    return new Response('not found', { status: 404 });
  }
}

test('the engine string table through the page wrapper', () => {
  const strings = new Strings(nodeEngine());
  strings.fromJson(
    { 'GUI:LoadingEx': 'Loading...', 'ts:count': '%d of %d (%.1f%%)', 'TS:Name': 'Hello %s', skipped: 5 },
    'application-fallback',
    'en-US.json',
  );
  assert.equal(strings.get('gui:loadingex'), 'Loading...');
  assert.equal(strings.get('TS:COUNT', 3, 8, 37.55), '3 of 8 (37.5%)');
  assert.equal(strings.get('ts:name', 1.5), 'Hello 1.5');
  assert.equal(strings.get('ts:count', 3), '%d of %d (%.1f%%) 3');
  assert.equal(strings.get('NOSTR:Dune Patrol'), 'Dune Patrol');
  assert.equal(strings.get('GUI:Missing'), 'GUI:Missing');
  assert.equal(strings.has('skipped'), false);
  assert.equal(strings.has('ts:late'), false);
  strings.setValue('gui:loadingex', 'Now loading');
  strings.fromJson({ 'TS:Late': 'late' }, 'user');
  // Answers kept on the page side follow every change of the table.
  assert.equal(strings.get('gui:loadingex'), 'Now loading');
  assert.equal(strings.has('ts:late'), true);
  assert.equal(strings.getKeys().length, 4);
  const why = strings.explain('GUI:LOADINGEX');
  assert.equal(why.winner?.text, 'Now loading');
  assert.equal(why.winner?.layer, 'runtime');
  assert.deepEqual(
    why.shadowed.map((c) => [c.text, c.layer, c.file]),
    [['Loading...', 'application-fallback', 'en-US.json']],
  );
  assert.throws(
    () => strings.fromCsf(new TextEncoder().encode('<!doctype html>'), 'retail-base'),
    (e: unknown) => e instanceof CsfFormatError && /^Not a CSF file/.test(e.message),
  );
  assert.throws(() => strings.setValue('a', 'b', 'nowhere' as never), { message: 'Unknown string layer: nowhere' });
  strings.dispose();
});

test('translations: no CSF gives the default language, whose locale file is loaded', async () => {
  for (const language of ['en-US', 'zh-CN']) {
    clearLogJournal();
    const strings = new Strings(nodeEngine());
    const result = await loadTranslations(staticFetch, strings, {
      csfFile: 'generalmd.csf',
      defaultLanguage: language,
    });
    assert.deepEqual(result, { locale: language, csfLoaded: false, localeLoaded: true });
    assert.equal(strings.get('gui:loadingex'), readLocale(language)['GUI:LoadingEx']);
    assert.ok(
      logJournal().some((r) =>
        r.message.startsWith('[Application] Falling back to empty Strings object for CSF part.'),
      ),
    );
    strings.dispose();
  }
  // An unknown locale leaves the keys visible.
  const strings = new Strings(nodeEngine());
  const result = await loadTranslations(staticFetch, strings, { csfFile: 'x.csf', defaultLanguage: 'xx-XX' });
  assert.equal(result.localeLoaded, false);
  assert.equal(strings.get('gui:loadingex'), 'gui:loadingex');
  strings.dispose();
});

// A small CSF file: single-string labels, texts complemented UTF-16.
function csf(language: number, labels: Array<[string, string]>): Uint8Array<ArrayBuffer> {
  const bytes: number[] = [];
  const u32 = (v: number) => bytes.push(v & 255, (v >>> 8) & 255, (v >>> 16) & 255, (v >>> 24) & 255);
  const tag = (t: string) => bytes.push(...[...t].reverse().map((c) => c.charCodeAt(0)));
  tag('CSF ');
  u32(3);
  u32(labels.length);
  u32(labels.length);
  u32(0);
  u32(language);
  for (const [name, text] of labels) {
    tag('LBL ');
    u32(1);
    u32(name.length);
    bytes.push(...[...name].map((c) => c.charCodeAt(0)));
    tag('STR ');
    u32(text.length);
    for (let i = 0; i < text.length; ++i) {
      const unit = text.charCodeAt(i);
      bytes.push(~unit & 255, ~(unit >>> 8) & 255);
    }
  }
  return new Uint8Array(bytes);
}

test("translations: the CSF's language picks the locale file, whose texts win within the layer", async () => {
  const file = csf(100, [
    ['GUI:LoadingEx', 'CSF loading'],
    ['Name:Only', '只在 CSF'],
  ]);
  const fetchFile = async (url: string) => (url === '/generalmd.csf' ? new Response(file) : staticFetch(url));
  const strings = new Strings(nodeEngine());
  const result = await loadTranslations(fetchFile, strings, { csfFile: 'generalmd.csf', defaultLanguage: 'en-US' });
  assert.deepEqual(result, { locale: 'zh-CN', csfLoaded: true, localeLoaded: true });
  assert.equal(strings.get('GUI:LOADINGEX'), readLocale('zh-CN')['GUI:LoadingEx']);
  assert.equal(strings.get('name:only'), '只在 CSF');
  strings.dispose();
});

test('the locale files hold the same keys, and the Chinese texts are Chinese', () => {
  const english = readLocale('en-US');
  const chinese = readLocale('zh-CN');
  assert.deepEqual(Object.keys(chinese).sort(), Object.keys(english).sort());
  const lower = Object.keys(english).map((k) => k.toLowerCase());
  assert.equal(new Set(lower).size, lower.length, 'keys differ only in case');
  const placeholders = (text: string) => (text.match(/%[-+ 0#]*\d*(?:\.\d+)?[a-zA-Z%]/g) ?? []).join(' ');
  for (const key of Object.keys(english)) {
    assert.ok(english[key]!.trim(), key);
    assert.equal(placeholders(chinese[key]!), placeholders(english[key]!), key);
    if (key !== 'GUI:Ok' || chinese[key] !== english[key]) assert.match(chinese[key]!, /[\u4e00-\u9fff]/, key);
  }
  for (const key of [
    'gui:loadingex',
    'txt_copyright',
    'gui:wwbrand',
    'ts:disclaimer',
    'ts:import_load_files_failed',
    'ts:import_checksum_mismatch',
    'ts:import_file_not_found',
    'ts:downloadfailed',
    'ts:import_no_storage',
    'ts:gameinitoom',
    'ts:storage_quota_exceeded',
    'ts:storage_io_error',
    'ts:import_failed',
  ]) {
    assert.ok(lower.includes(key), key);
  }
});
