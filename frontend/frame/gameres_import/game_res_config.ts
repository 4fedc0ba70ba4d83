// `GameResConfig`: the chosen game-resource source, saved in "_r_gameRes".
// Its text form is the source number, then, with a download base URL, ","
// and the URL percent-encoded.
export enum GameResSourceType {
  Archive = 0,
  Cdn = 1,
  Local = 2,
}

export interface GameResConfig {
  source: GameResSourceType;
  cdnUrl?: string;
}

export function serializeGameResConfig(config: GameResConfig): string {
  return config.cdnUrl ? `${config.source},${encodeURIComponent(config.cdnUrl)}` : String(config.source);
}

export function parseGameResConfig(text: string): GameResConfig {
  const comma = text.indexOf(',');
  const number = comma < 0 ? text : text.slice(0, comma);
  const source = /^\d+$/.test(number) ? Number(number) : NaN;
  if (source !== GameResSourceType.Archive && source !== GameResSourceType.Cdn && source !== GameResSourceType.Local) {
    throw new Error(`Unknown game res source type number: "${number}"`);
  }
  const url = comma < 0 ? '' : decodeURIComponent(text.slice(comma + 1));
  return url ? { source, cdnUrl: url } : { source };
}
