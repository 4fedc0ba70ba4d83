// The page's modal dialog frame, shared by every HTML dialog: a dimmed
// backdrop, a panel with a title, the content, and a close button only when
// the dialog may be closed. Styles: /css/dialog.css (class names "kd-*").
import classNames from 'classnames';
import type { ReactNode } from 'react';

export interface DialogProps {
  title: string;
  // Present only when the dialog may be closed.
  onClose?: () => void;
  closeLabel?: string;
  className?: string;
  children: ReactNode;
}

export function Dialog({ title, onClose, closeLabel = 'Close', className, children }: DialogProps) {
  return (
    <div className="kd-backdrop">
      <section className={classNames('kd-panel', className)} role="dialog" aria-modal="true" aria-label={title}>
        <header className="kd-header">
          <h1 className="kd-title">{title}</h1>
          {onClose ? (
            <button type="button" className="kd-close" aria-label={closeLabel} title={closeLabel} onClick={onClose}>
              ×
            </button>
          ) : null}
        </header>
        <div className="kd-body">{children}</div>
      </section>
    </div>
  );
}

export interface DialogButtonProps {
  children: ReactNode;
  onClick: () => void;
  primary?: boolean;
  disabled?: boolean;
  className?: string;
}

export function DialogButton({ children, onClick, primary, disabled, className }: DialogButtonProps) {
  return (
    <button
      type="button"
      className={classNames('kd-button', { 'kd-button-primary': primary }, className)}
      disabled={disabled}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
