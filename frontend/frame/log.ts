// The page's log. Every record goes to the console as it is and is also kept
// in a short in-memory journal, so a test driver (or a person in the
// inspector) can read what the boot said without a console of its own.

export type LogLevel = 'debug' | 'info' | 'warn' | 'error';

export interface LogRecord {
  level: LogLevel;
  message: string;
  time: number;
}

const JOURNAL_LIMIT = 500;
const journal: LogRecord[] = [];

function textOf(value: unknown): string {
  if (value instanceof Error) return value.message;
  if (typeof value === 'string') return value;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

function write(level: LogLevel, parts: unknown[]): void {
  journal.push({ level, message: parts.map(textOf).join(' '), time: Date.now() });
  if (journal.length > JOURNAL_LIMIT) journal.splice(0, journal.length - JOURNAL_LIMIT);
  const sink = typeof console !== 'undefined' ? console : undefined;
  if (!sink) return;
  switch (level) {
    case 'debug':
      sink.debug(...parts);
      break;
    case 'info':
      sink.info(...parts);
      break;
    case 'warn':
      sink.warn(...parts);
      break;
    case 'error':
      sink.error(...parts);
      break;
  }
}

export const log = {
  debug: (...parts: unknown[]) => write('debug', parts),
  info: (...parts: unknown[]) => write('info', parts),
  warn: (...parts: unknown[]) => write('warn', parts),
  error: (...parts: unknown[]) => write('error', parts),
};

export function logJournal(): LogRecord[] {
  return journal.slice();
}

export function clearLogJournal(): void {
  journal.length = 0;
}
