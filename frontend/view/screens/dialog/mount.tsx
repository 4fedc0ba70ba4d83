// Mounts one React view into its own element on the page and removes it
// again; the views before the menus (dialogs over the splash) live this way.
import type { ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';

export interface MountedView {
  render(node: ReactNode): void;
  unmount(): void;
}

export function mountView(doc: Document, className: string): MountedView {
  const element = doc.createElement('div');
  element.className = className;
  doc.body.append(element);
  const root: Root = createRoot(element);
  return {
    render: (node) => root.render(node),
    unmount: () => {
      root.unmount();
      element.remove();
    },
  };
}
