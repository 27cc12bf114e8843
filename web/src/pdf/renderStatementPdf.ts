// A statement's PDF, made in a worker when the page can start one; else on the page (the renderer
// and the document are then loaded on the first use).
import type { DocumentProps } from '@react-pdf/renderer';
import type { ReactElement } from 'react';
import type { StatementPdfData } from './StatementPdfDocument';

type DocumentElement = ReactElement<DocumentProps>;
import { load_statement_pdf } from './loadStatementPdf';

function in_worker(data: StatementPdfData): Promise<Blob> {
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL('./statementPdf.worker.ts', import.meta.url), { type: 'module' });
    const done = () => worker.terminate();
    worker.onmessage = (event: MessageEvent<{ blob?: Blob; error?: string }>) => {
      done();
      if (event.data.blob) resolve(event.data.blob);
      else reject(new Error(event.data.error ?? 'PDF'));
    };
    worker.onerror = (event) => {
      done();
      event.preventDefault();
      reject(new Error(event.message || 'worker'));
    };
    worker.postMessage({ data });
  });
}

async function on_page(data: StatementPdfData): Promise<Blob> {
  const { pdf, StatementPdfDocument } = await load_statement_pdf();
  const { createElement } = await import('react');
  return pdf(createElement(StatementPdfDocument, { data }) as unknown as DocumentElement).toBlob();
}

export async function render_statement_pdf(data: StatementPdfData): Promise<Blob> {
  if (typeof Worker === 'undefined') return on_page(data);
  try {
    return await in_worker(data);
  } catch (error) {
    // A worker that cannot start or load (an old web view) leaves the page to do it.
    console.warn('Statement PDF worker failed, rendering on the page:', error);
    return on_page(data);
  }
}
