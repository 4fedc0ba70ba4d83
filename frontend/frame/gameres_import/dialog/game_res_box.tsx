// The game-resource dialog (`GameResBoxApi`): asks the user for the game
// files. The answer is a content source (a picked or dropped folder), a file
// (a picked or dropped archive) or a URL; closing answers nothing. On the
// desktop host (and in a native shell with a game picker) "Select folder..."
// runs the host's own folder import and reloads the page instead.
import { useState, type DragEvent } from 'react';
import { Dialog, DialogButton } from '../../../view/screens/dialog/dialog';
import { mountView } from '../../../view/screens/dialog/mount';
import type { GameResAnswer, GameResBoxApi } from '../game_res';
import { acceptsDrop, answerOfDrop } from './dropped_items';
import { checkArchiveUrl } from './url_check';

export interface Texts {
  get(key: string, ...args: Array<string | number>): string;
}

export interface GameResBoxActions {
  // The folder pick: an answer, or 'handled' when the host took over (it
  // reloads the page), or nothing when cancelled.
  selectFolder(): Promise<GameResAnswer | 'handled' | undefined>;
  selectArchive(): Promise<GameResAnswer | undefined>;
  alert(text: string): void;
}

export interface GameResBoxProps {
  texts: Texts;
  defaultUrl: string;
  closable: boolean;
  pageProtocol: string;
  actions: GameResBoxActions;
  onAnswer(answer: GameResAnswer | undefined): void;
}

export function GameResBox({ texts, defaultUrl, closable, pageProtocol, actions, onAnswer }: GameResBoxProps) {
  const [url, setUrl] = useState(defaultUrl);
  const [dragging, setDragging] = useState(false);
  const [busy, setBusy] = useState(false);
  const t = (key: string) => texts.get(key);

  const run = async (pick: () => Promise<GameResAnswer | 'handled' | undefined>) => {
    setBusy(true);
    try {
      const answer = await pick();
      if (answer && answer !== 'handled') onAnswer(answer);
    } catch (error) {
      actions.alert(error instanceof Error ? error.message : String(error));
    } finally {
      setBusy(false);
    }
  };

  const download = () => {
    const check = checkArchiveUrl(url, pageProtocol);
    if (check === 'invalid') actions.alert(t('ts:gameres_invalid_url'));
    else if (check === 'insecure') actions.alert(t('ts:gameres_insecure_url'));
    else onAnswer({ kind: 'url', url: url.trim() });
  };

  const onDragOver = (event: DragEvent) => {
    if (!acceptsDrop(event.dataTransfer?.items)) return;
    event.preventDefault();
    setDragging(true);
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    const items = event.dataTransfer?.items;
    if (items && acceptsDrop(items)) void run(() => answerOfDrop(items));
  };

  return (
    <Dialog
      title={t('ts:gameres_locate_title')}
      className="gameres-box"
      closeLabel={t('ts:gameres_close')}
      {...(closable ? { onClose: () => onAnswer(undefined) } : {})}
    >
      <p className="gameres-desc">{t('ts:gameres_import_desc')}</p>
      <form
        className="gameres-url"
        onSubmit={(event) => {
          event.preventDefault();
          download();
        }}
      >
        <label htmlFor="gameres-url-input">{t('ts:gameres_url_label')}</label>
        <input
          id="gameres-url-input"
          type="url"
          inputMode="url"
          spellCheck={false}
          placeholder="https://"
          value={url}
          onChange={(event) => setUrl(event.target.value)}
        />
        <DialogButton onClick={download} disabled={busy} className="gameres-download">
          {t('ts:gameres_download')}
        </DialogButton>
      </form>
      <div
        className="gameres-drop"
        data-dragging={String(dragging)}
        onDragOver={onDragOver}
        onDragLeave={() => setDragging(false)}
        onDrop={onDrop}
      >
        <div className="gameres-drop-images" aria-hidden="true">
          <img src="res/img/drag-folder.png" alt="" />
          <img src="res/img/drag-archive.png" alt="" />
        </div>
        <div className="gameres-drop-hint">{t('ts:gameres_drop_hint')}</div>
        <div className="gameres-or">{t('ts:gameres_or')}</div>
        <div className="gameres-buttons">
          <DialogButton
            primary
            disabled={busy}
            className="gameres-browse-folder"
            onClick={() => void run(actions.selectFolder)}
          >
            {t('ts:gameres_browse_folder')}
          </DialogButton>
          <DialogButton
            disabled={busy}
            className="gameres-browse-archive"
            onClick={() => void run(actions.selectArchive)}
          >
            {t('ts:gameres_browse_archive')}
          </DialogButton>
        </div>
      </div>
      <p className="gameres-formats">{t('ts:gameres_supported_archive_formats')}</p>
    </Dialog>
  );
}

// The dialog as the phase uses it: shown until the user answers.
export class ReactGameResBox implements GameResBoxApi {
  constructor(
    private readonly doc: Document,
    private readonly texts: Texts,
    private readonly actions: GameResBoxActions,
    private readonly pageProtocol: string,
  ) {}

  promptForGameRes(defaultArchiveUrl: string | undefined, closable: boolean): Promise<GameResAnswer | undefined> {
    const view = mountView(this.doc, 'gameres-box-root');
    return new Promise((resolve) => {
      view.render(
        <GameResBox
          texts={this.texts}
          defaultUrl={defaultArchiveUrl ?? ''}
          closable={closable}
          pageProtocol={this.pageProtocol}
          actions={this.actions}
          onAnswer={(answer) => {
            view.unmount();
            resolve(answer);
          }}
        />,
      );
    });
  }
}
