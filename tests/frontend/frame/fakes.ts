// Fakes of what nativeShell talks to: the desktop host bridge and the
// mobile shells' globals.
import type { HostBridge, ShellWindow } from '../../../frontend/frame/native_shell';

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

export interface FakeHost {
  bridge: HostBridge;
  calls: Call[];
  pickerRequests: unknown[];
}

export function fakeHost(options: {
  pick?: string | string[] | null;
  answer?: (command: string, args: Record<string, unknown>) => unknown;
}): FakeHost {
  const calls: Call[] = [];
  const pickerRequests: unknown[] = [];
  const bridge: HostBridge = {
    invoke: async (command, args) => {
      calls.push({ command, args });
      return options.answer ? options.answer(command, args) : null;
    },
    dialog: {
      open: async (request) => {
        pickerRequests.push(request);
        return options.pick ?? null;
      },
    },
  };
  return { bridge, calls, pickerRequests };
}

export interface FetchCall {
  url: string;
  init?: RequestInit;
}

export function fakeWindow(
  href: string,
  extra: Partial<ShellWindow> = {},
  files: Record<string, { status?: number; body?: string | null }> = {},
): ShellWindow & { fetches: FetchCall[] } {
  const fetches: FetchCall[] = [];
  const win = {
    location: { href },
    fetches,
    fetch: async (url: string, init?: RequestInit) => {
      fetches.push({ url, init });
      const file = files[url];
      if (!file) return new Response('not found', { status: 404 });
      return new Response(file.body === undefined ? '' : file.body, { status: file.status ?? 200 });
    },
    ...extra,
  };
  return win as ShellWindow & { fetches: FetchCall[] };
}

export async function readAll(stream: ReadableStream<Uint8Array>): Promise<string> {
  return new Response(stream).text();
}
