// The media converter of the music import: FFmpeg compiled to WebAssembly
// (the single-thread core, which needs no SharedArrayBuffer), driven through
// its worker. Its files are served from the embedded table under /ffmpeg/ and
// are loaded once, when the first theme archive is imported; the page never
// downloads code.
import { FFmpeg } from '@ffmpeg/ffmpeg';
import type { AudioConverter } from './mix_import';

export const FFMPEG_BASE = '/ffmpeg';

export interface FfmpegUrls {
  worker: string;
  core: string;
  wasm: string;
}

export function ffmpegUrls(base = FFMPEG_BASE): FfmpegUrls {
  const origin = typeof location !== 'undefined' ? location.href : 'http://localhost/';
  const url = (name: string) => new URL(`${base}/${name}`, origin).href;
  return { worker: url('worker.js'), core: url('ffmpeg-core.js'), wasm: url('ffmpeg-core.wasm') };
}

// The arguments of one track: input, no video, 22.05 kHz, VBR quality 5, output.
export function mp3Arguments(input: string, output: string): string[] {
  return ['-i', input, '-vn', '-ar', '22050', '-q:a', '5', output];
}

export async function createFfmpegConverter(
  urls: FfmpegUrls = ffmpegUrls(),
): Promise<AudioConverter & { terminate(): void }> {
  const ffmpeg = new FFmpeg();
  await ffmpeg.load({ classWorkerURL: urls.worker, coreURL: urls.core, wasmURL: urls.wasm });
  return {
    async toMp3(wav: Uint8Array, name: string): Promise<Uint8Array> {
      const input = `in-${name}`;
      const output = `${input.replace(/\.wav$/i, '')}.mp3`;
      await ffmpeg.writeFile(input, wav.slice());
      try {
        const code = await ffmpeg.exec(mp3Arguments(input, output));
        if (code !== 0) throw new Error(`The media converter failed on "${name}" (exit code ${code})`);
        const data = await ffmpeg.readFile(output);
        if (typeof data === 'string') throw new Error(`The media converter gave text for "${name}"`);
        await ffmpeg.deleteFile(output);
        return data;
      } finally {
        await ffmpeg.deleteFile(input).catch(() => undefined);
      }
    },
    terminate: () => ffmpeg.terminate(),
  };
}
