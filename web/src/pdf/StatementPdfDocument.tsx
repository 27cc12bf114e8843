// The account statement as an A4 document. Loaded lazily together with the PDF renderer, the
// first time a statement is made.
import { Document, Font, Page, StyleSheet } from '@react-pdf/renderer';
import type { ReactNode } from 'react';
import { PRODUCT_NAME } from '../appConfig';

export const PDF_FONT_FAMILY = 'DejaVu';

/** `fontRoot` is where "/fonts/…" is found: the page's own origin unless given. */
export function register_pdf_fonts(fontRoot = ''): void {
  Font.register({
    family: PDF_FONT_FAMILY,
    fonts: [
      { src: `${fontRoot}/fonts/DejaVuSans.ttf`, fontWeight: 400 },
      { src: `${fontRoot}/fonts/DejaVuSans-Bold.ttf`, fontWeight: 700 },
    ],
  });
  // Names, product words and figures must stay whole.
  Font.registerHyphenationCallback((word) => [word]);
}

register_pdf_fonts();

export const STATEMENT_COLOURS = {
  ink: '#1A1408',
  muted: '#8A7B5E',
  rule: '#E9E0CC',
  gold: '#A9791C',
  panel: '#FBF8EF',
  green: '#15803D',
  red: '#B91C1C',
} as const;

const styles = StyleSheet.create({
  page: {
    paddingTop: 66,
    paddingBottom: 42,
    paddingLeft: 26,
    paddingRight: 26,
    fontFamily: PDF_FONT_FAMILY,
    fontSize: 8,
    color: STATEMENT_COLOURS.ink,
  },
});

export interface StatementPdfDocumentProps {
  accountName: string;
  children?: ReactNode;
}

/** The document and its page frame; the statement screen supplies the content. */
export function StatementPdfDocument({ accountName, children }: StatementPdfDocumentProps) {
  return (
    <Document title={`Hesap Ekstresi — ${accountName}`} author={PRODUCT_NAME} creator={PRODUCT_NAME}>
      <Page size="A4" orientation="portrait" style={styles.page}>
        {children}
      </Page>
    </Document>
  );
}
