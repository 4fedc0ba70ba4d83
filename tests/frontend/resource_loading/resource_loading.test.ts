// Downloads against a loopback server started here (127.0.0.1 only).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import {
  CancellationError,
  CancellationSource,
  DownloadError,
  HttpRequest,
  ResourceLoader,
  ResourceType,
  isCancellation,
} from '../../../frontend/frame/resource_loading';

type Route = (res: ServerResponse) => void;

async function serve(routes: Record<string, Route>) {
  const requested: string[] = [];
  const server = createServer((req, res) => {
    const path = new URL(req.url ?? '/', 'http://127.0.0.1').pathname;
    requested.push(path);
    const route = routes[path];
    if (route) route(res);
    else res.writeHead(404, 'Not Found').end('missing');
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return { base, requested, close: () => new Promise<void>((resolve) => server.close(() => resolve())) };
}

// A body sent in `chunks` pieces of `size` bytes, with an optional delay.
function chunked(chunks: number, size: number, delayMs = 0, headers: Record<string, string> = {}): Route {
  return (res) => {
    res.writeHead(200, { 'content-type': 'application/octet-stream', ...headers });
    let sent = 0;
    const next = () => {
      if (sent === chunks) return void res.end();
      sent++;
      res.write(new Uint8Array(size).fill(sent));
      setTimeout(next, delayMs);
    };
    next();
  };
}

test('a 404 is a DownloadError with its status code and the status text', async () => {
  const server = await serve({});
  try {
    await assert.rejects(
      new HttpRequest().fetchBinary(`${server.base}/nothing.mix`),
      (e: unknown) =>
        e instanceof DownloadError && e.statusCode === 404 && e.message === 'Fetch failed with status 404: Not Found',
    );
    const refused = await new HttpRequest().fetchBinary('http://127.0.0.1:1/x').catch((e: unknown) => e);
    assert.ok(refused instanceof DownloadError && /^Fetch failed with error: TypeError: /.test(refused.message));
  } finally {
    await server.close();
  }
});

test('percentages: hinted lists follow the bytes and stop at 100; unhinted lists count files', async () => {
  const server = await serve({ '/a.bin': chunked(4, 1000), '/b.bin': chunked(4, 1000), '/c.bin': chunked(4, 1000) });
  try {
    const loader = new ResourceLoader(server.base);
    const hinted = ['a', 'b', 'c'].map((id) => ({ id, src: `${id}.bin`, type: 'binary' as const, sizeHint: 3000 }));
    const seen: number[] = [];
    const result = await loader.loadResources(hinted, null, (p) => seen.push(p));
    assert.ok(seen.length >= 3);
    assert.ok(
      seen.every((p, i) => p <= 100 && (i === 0 || p >= seen[i - 1]!)),
      seen.join(','),
    );
    assert.equal(seen.at(-1), 100, 'the files outgrow their hints: 12000 bytes against 9000');
    assert.equal(result.pop<Uint8Array>('b').byteLength, 4000);
    assert.throws(() => result.pop('b'), { message: 'Resource "b" (from b) not found in result.' });

    const counted: number[] = [];
    await loader.loadResources(
      [
        { id: 'a', src: 'a.bin', type: 'binary' },
        { src: `${server.base}/b.bin`, type: 'binary' },
      ],
      null,
      (p) => counted.push(p),
    );
    assert.deepEqual(counted, [50, 100]);
  } finally {
    await server.close();
  }
});

test('cancelling mid-download ends with the cancellation error, not a DownloadError', async () => {
  const server = await serve({ '/slow.bin': chunked(50, 1000, 20) });
  try {
    const source = new CancellationSource();
    let received = 0;
    const pending = new HttpRequest().fetchBinary(`${server.base}/slow.bin`, source.token, {
      onProgress: (bytes) => {
        received += bytes;
        if (received >= 3000) source.cancel();
      },
    });
    const error = await pending.catch((e: unknown) => e);
    assert.ok(isCancellation(error), String(error));
    assert.ok(error instanceof CancellationError && error.token === source.token);
    assert.ok(!(error instanceof DownloadError));
  } finally {
    await server.close();
  }
});

test('an HTML answer is refused by fetchBinary and accepted by fetchHtml', async () => {
  const page = '<!DOCTYPE html><title>x</title>';
  const server = await serve({
    '/page': (res) => res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(page),
  });
  try {
    await assert.rejects(
      new HttpRequest().fetchBinary(`${server.base}/page`),
      (e: unknown) =>
        e instanceof DownloadError &&
        e.message === 'Fetch failed with invalid mime type "text/html; charset=utf-8" (HTTP status 200)',
    );
    assert.equal(await new HttpRequest().fetchHtml(`${server.base}/page`), page);
  } finally {
    await server.close();
  }
});

test("the app scheme's http host may answer typed as HTML unless the body is an HTML document", async () => {
  const html = (body: string) =>
    new HttpRequest({ fetch: async () => new Response(body, { headers: { 'content-type': 'text/html' } }) });
  const page = globalThis as { location?: unknown };
  const before = page.location;
  page.location = { href: 'http://kestrum.localhost/index.html' };
  try {
    const cases: Array<[string, string, boolean]> = [
      ['http://kestrum.localhost/res/rulestk.ini', '[General]', true],
      ['/res/rulestk.ini', '[General]', true], // relative: on the page's own host
      ['res/ui.ini', '\uFEFF \n <HTML><body>', false],
      ['http://kestrum.localhost/missing.ini', '<!DOCTYPE html><title>', false],
      ['http://127.0.0.1:9/res/rulestk.ini', '[General]', false],
    ];
    for (const [url, body, accepted] of cases) {
      const got = await html(body)
        .fetchText(url)
        .then(
          () => true,
          (e: unknown) => {
            assert.ok(
              e instanceof DownloadError &&
                e.message === 'Fetch failed with invalid mime type "text/html" (HTTP status 200)',
              String(e),
            );
            return false;
          },
        );
      assert.equal(got, accepted, url);
    }
  } finally {
    page.location = before;
  }
});

test('names resolve against the base; an empty base is the page origin', async () => {
  const asked: string[] = [];
  const http = new HttpRequest({ fetch: async (url) => (asked.push(url), new Response('[General]')) });
  assert.equal(await new ResourceLoader('', { http }).loadText('mods.ini'), '[General]');
  assert.deepEqual(asked, ['/mods.ini']);
  const loader = new ResourceLoader('https://cdn.example/ra2', { http });
  assert.equal(loader.getResourceUrl(ResourceType.TheaterSnow), 'https://cdn.example/ra2/snow.mix');
  assert.equal(loader.getResourceFileName({ src: 'maps/x.map?v=3', type: 'binary' }), 'x.map');
  assert.deepEqual(
    loader
      .buildResourceManifest([ResourceType.XmasMix, { src: 'HTTPS://other/a.ini', type: 'text' }])
      .map((d) => d.src),
    ['https://cdn.example/ra2/expandspawn10.mix', 'HTTPS://other/a.ini'],
  );
  await assert.rejects(loader.loadResources([99 as ResourceType]), {
    message: 'Missing resourceConfig for resType 99',
  });
  await assert.rejects(
    new ResourceLoader('', { http: new HttpRequest({ fetch: async () => new Response('{oops') }) }).loadJson('a.json'),
    {
      message: /^Failed to parse JSON: .*\. Content: \{oops$/,
    },
  );
});
