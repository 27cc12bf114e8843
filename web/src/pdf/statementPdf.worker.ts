// Renders a statement off the page's thread: a long statement lays out for seconds, and the page
// must keep answering meanwhile.
import { type DocumentProps, pdf } from '@react-pdf/renderer';
import { createElement, type ReactElement } from 'react';
import { StatementPdfDocument, type StatementPdfData } from './StatementPdfDocument';

type DocumentElement = ReactElement<DocumentProps>;

self.onmessage = async (event: MessageEvent<{ data: StatementPdfData }>) => {
  try {
    const blob = await pdf(createElement(StatementPdfDocument, { data: event.data.data }) as unknown as DocumentElement).toBlob();
    self.postMessage({ blob });
  } catch (error) {
    self.postMessage({ error: error instanceof Error ? error.message : String(error) });
  }
};
