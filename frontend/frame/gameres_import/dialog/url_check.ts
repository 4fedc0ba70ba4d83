// The dialog's two checks of an archive URL: it must parse and use http or
// https, and an https page refuses a plain http archive.
export type UrlCheck = 'ok' | 'invalid' | 'insecure';

export function checkArchiveUrl(text: string, pageProtocol: string): UrlCheck {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return 'invalid';
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return 'invalid';
  if (url.protocol === 'http:' && pageProtocol === 'https:') return 'insecure';
  return 'ok';
}
