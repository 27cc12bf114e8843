// The account statement as an A4 document. Loaded lazily together with the PDF renderer, the
// first time a statement is made; it takes only plain data (every text already translated), so
// that it renders in a worker as well as on the page.
import { Document, Font, Page, Polyline, Rect, StyleSheet, Svg, Text, View } from '@react-pdf/renderer';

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

// In a page or a worker the fonts come from the same origin; elsewhere (Node) the caller names
// the folder.
if (typeof self !== 'undefined') register_pdf_fonts();

export const STATEMENT_COLOURS = {
  ink: '#1A1408',
  muted: '#8A7B5E',
  rule: '#E9E0CC',
  gold: '#A9791C',
  panel: '#FBF8EF',
  green: '#15803D',
  red: '#B91C1C',
} as const;

const HEAD_DARK = '#2A1F0B';
const HEAD_TEXT = '#F4E3B5';
const ZEBRA = '#FAF7EF';

export type PdfSide = 'debtor' | 'creditor' | 'settled';
export type PdfColumnKey =
  | 'date'
  | 'document'
  | 'kind'
  | 'detail'
  | 'amount'
  | 'goldDebit'
  | 'goldCredit'
  | 'goldBalance'
  | 'cashDebit'
  | 'cashCredit'
  | 'cashBalance';

export interface PdfColumn {
  key: PdfColumnKey;
  label: string;
  text: boolean;
}

export interface PdfRow {
  kind: 'opening' | 'entry' | 'closing';
  cells: Record<PdfColumnKey, string>;
  goldSide: PdfSide;
  cashSide: PdfSide;
}

export interface PdfSummaryBox {
  label: string;
  value: string;
  side?: PdfSide;
}

export interface PdfFineness {
  title: string;
  inLine?: string;
  outLine?: string;
}

/** The product mark: its square's side and corner radius, and the outline's points. */
export interface PdfMark {
  viewBox: number;
  cornerRadius: number;
  points: string;
}

export interface StatementPdfData {
  mark: PdfMark;
  productName: string;
  title: string;
  accountLine: string;
  companyName: string;
  periodLabel: string;
  statementWord: string;
  footerLine: string;
  generatedAt: string;
  pageWord: string;
  finenessHeading: string;
  emptyText: string;
  columns: PdfColumn[];
  rows: PdfRow[];
  summary: PdfSummaryBox[][];
  fineness: PdfFineness[];
  hasEntries: boolean;
}

const WIDTHS: Readonly<Record<PdfColumnKey, number>> = {
  date: 1.9,
  document: 0.7,
  kind: 1.7,
  detail: 2.1,
  amount: 0.9,
  goldDebit: 1,
  goldCredit: 1,
  goldBalance: 1.3,
  cashDebit: 1.2,
  cashCredit: 1.2,
  cashBalance: 1.5,
};

const s = StyleSheet.create({
  page: {
    paddingTop: 66,
    paddingBottom: 42,
    paddingLeft: 26,
    paddingRight: 26,
    fontFamily: PDF_FONT_FAMILY,
    fontSize: 8,
    color: STATEMENT_COLOURS.ink,
  },
  header: {
    position: 'absolute',
    top: 18,
    left: 26,
    right: 26,
    paddingBottom: 6,
    borderBottomWidth: 1.5,
    borderBottomColor: STATEMENT_COLOURS.gold,
    flexDirection: 'row',
    justifyContent: 'space-between',
    alignItems: 'center',
  },
  brand: { flexDirection: 'row', alignItems: 'center' },
  brandText: { marginLeft: 8 },
  product: { fontSize: 15, fontWeight: 700 },
  company: { fontSize: 8, color: STATEMENT_COLOURS.muted },
  headRight: { alignItems: 'flex-end' },
  statementWord: { fontSize: 13, fontWeight: 700, color: STATEMENT_COLOURS.gold },
  accountLine: { fontSize: 9 },
  period: { fontSize: 8, color: STATEMENT_COLOURS.muted },
  footer: {
    position: 'absolute',
    bottom: 16,
    left: 26,
    right: 26,
    paddingTop: 4,
    borderTopWidth: 1,
    borderTopColor: STATEMENT_COLOURS.rule,
    flexDirection: 'row',
    justifyContent: 'space-between',
    fontSize: 7,
  },
  footerLine: { fontWeight: 700, color: STATEMENT_COLOURS.gold },
  footerRight: { color: STATEMENT_COLOURS.muted },
  boxes: { flexDirection: 'row', marginBottom: 6 },
  box: {
    flex: 1,
    backgroundColor: STATEMENT_COLOURS.panel,
    borderWidth: 1,
    borderColor: STATEMENT_COLOURS.rule,
    padding: 5,
    marginRight: 4,
  },
  boxLabel: { fontSize: 6.5, color: STATEMENT_COLOURS.muted },
  boxValue: { fontSize: 10, fontWeight: 700, marginTop: 2 },
  finenessHeading: { fontSize: 7, fontWeight: 700, color: STATEMENT_COLOURS.muted, marginTop: 4, marginBottom: 3 },
  finenessCards: { flexDirection: 'row', flexWrap: 'wrap', marginBottom: 6 },
  finenessCard: { borderWidth: 1, borderColor: STATEMENT_COLOURS.rule, padding: 4, marginRight: 4, marginBottom: 4, fontSize: 7 },
  finenessTitle: { fontSize: 9, fontWeight: 700, color: STATEMENT_COLOURS.gold },
  headRow: { flexDirection: 'row', backgroundColor: HEAD_DARK, color: HEAD_TEXT, fontSize: 6.5, fontWeight: 700 },
  row: { flexDirection: 'row', fontSize: 7, borderBottomWidth: 0.5, borderBottomColor: STATEMENT_COLOURS.rule },
  cell: { paddingVertical: 3, paddingHorizontal: 2 },
  empty: { textAlign: 'center', marginTop: 10, color: STATEMENT_COLOURS.muted },
});

function sideColour(side: PdfSide | undefined): string {
  if (side === 'debtor') return STATEMENT_COLOURS.green;
  if (side === 'creditor') return STATEMENT_COLOURS.red;
  return STATEMENT_COLOURS.muted;
}

function Mark({ mark }: { mark: PdfMark }) {
  return (
    <Svg width={34} height={34} viewBox={`0 0 ${mark.viewBox} ${mark.viewBox}`}>
      <Rect x={0} y={0} width={mark.viewBox} height={mark.viewBox} rx={mark.cornerRadius} ry={mark.cornerRadius} fill="#0A0703" />
      <Polyline points={mark.points} stroke="#D4A437" strokeWidth={56} fill="none" />
    </Svg>
  );
}

function align(c: PdfColumn): 'left' | 'right' {
  return c.text ? 'left' : 'right';
}

function TableHead({ columns }: { columns: readonly PdfColumn[] }) {
  return (
    <View style={s.headRow}>
      {columns.map((c) => (
        <Text key={c.key} style={[s.cell, { flex: WIDTHS[c.key], textAlign: align(c) }]}>
          {c.label}
        </Text>
      ))}
    </View>
  );
}

function Row({ row, columns, position }: { row: PdfRow; columns: readonly PdfColumn[]; position: number }) {
  const framed = row.kind !== 'entry';
  const background = framed ? STATEMENT_COLOURS.panel : position % 2 === 0 ? ZEBRA : undefined;
  return (
    <View style={[s.row, background ? { backgroundColor: background } : {}]} wrap={false}>
      {columns.map((c) => {
        const value = row.cells[c.key];
        const balance = c.key === 'goldBalance' || c.key === 'cashBalance';
        const side = c.key === 'goldBalance' ? row.goldSide : row.cashSide;
        const style = [
          s.cell,
          { flex: WIDTHS[c.key], textAlign: align(c) },
          balance && value !== '' ? { fontWeight: 700, color: sideColour(side) } : {},
          c.key === 'detail' ? { color: STATEMENT_COLOURS.muted } : {},
          framed && c.key === 'kind' ? { fontWeight: 700 } : {},
        ];
        return (
          <Text key={c.key} style={style}>
            {value === '' && !framed ? '—' : value}
          </Text>
        );
      })}
    </View>
  );
}

// Rows laid out on one page of the renderer cost more the more rows follow them: the table is
// cut into runs of about a page each, every run a page of its own (which still wraps when a run
// turns out taller than estimated). A row is its padding and 8.5 pt per line of its tallest
// cell; a character of 7 pt DejaVu Sans is about 4.3 pt wide.
const PAGE_BODY = 842 - 66 - 42 - 24;
const TABLE_WIDTH = 595 - 52;
const CHAR_WIDTH = 4.3;

function rowHeight(row: PdfRow, columns: readonly PdfColumn[]): number {
  const total = columns.reduce((sum, c) => sum + WIDTHS[c.key], 0);
  let lines = 1;
  for (const c of columns) {
    const width = (WIDTHS[c.key] / total) * TABLE_WIDTH - 4;
    const text = row.cells[c.key] || '—';
    // Words wrap whole: count by the longest line the words make.
    let line = 0;
    let count = 1;
    for (const word of text.split(' ')) {
      const w = word.length * CHAR_WIDTH;
      if (line > 0 && line + CHAR_WIDTH + w > width) {
        count += 1;
        line = w;
      } else line += (line > 0 ? CHAR_WIDTH : 0) + w;
    }
    lines = Math.max(lines, count);
  }
  return 6.5 + lines * 8.5;
}

/** The rows cut into runs that each fill about one page; the first run leaves room for the summary. */
export function pageRuns(rows: readonly PdfRow[], columns: readonly PdfColumn[], firstPageUsed: number): PdfRow[][] {
  const runs: PdfRow[][] = [[]];
  let left = PAGE_BODY - firstPageUsed;
  for (const row of rows) {
    const h = rowHeight(row, columns);
    if (h > left && runs[runs.length - 1]!.length > 0) {
      runs.push([]);
      left = PAGE_BODY;
    }
    runs[runs.length - 1]!.push(row);
    left -= h;
  }
  return runs;
}

function Header({ data }: { data: StatementPdfData }) {
  return (
    <View style={s.header} fixed>
          <View style={s.brand}>
            <Mark mark={data.mark} />
            <View style={s.brandText}>
              <Text style={s.product}>{data.productName}</Text>
              <Text style={s.company}>{data.companyName}</Text>
            </View>
          </View>
          <View style={s.headRight}>
            <Text style={s.statementWord}>{data.statementWord}</Text>
            <Text style={s.accountLine}>{data.accountLine}</Text>
            <Text style={s.period}>{data.periodLabel}</Text>
          </View>
    </View>
  );
}

function Footer({ data }: { data: StatementPdfData }) {
  return (
    <View style={s.footer} fixed>
      <Text style={s.footerLine}>{data.footerLine}</Text>
      <Text style={s.footerRight} render={({ pageNumber, totalPages }) => `${data.generatedAt}  ·  ${data.pageWord} ${pageNumber} / ${totalPages}`} />
    </View>
  );
}

/** The statement: header and footer on every page, the summary, the fineness cards, the table. */
export function StatementPdfDocument({ data }: { data: StatementPdfData }) {
  const firstPageUsed = 20 + data.summary.length * 40 + (data.fineness.length > 0 ? 30 + Math.ceil(data.fineness.length / 5) * 40 : 0);
  const runs = data.hasEntries ? pageRuns(data.rows, data.columns, firstPageUsed) : [[]];
  let position = 0;
  return (
    <Document title={data.title} author={data.productName} creator={data.productName}>
      {runs.map((run, index) => {
        const first = index === 0;
        const start = position;
        position += run.length;
        return (
          <Page key={index} size="A4" orientation="portrait" style={s.page}>
            <Header data={data} />
            {/* A run's pages after its first open with the table's head too. */}
            <View fixed render={({ subPageNumber }) => (!first || subPageNumber > 1 ? <TableHead columns={data.columns} /> : null)} />
            {first && <FirstPageTop data={data} />}
            {first && <TableHead columns={data.columns} />}
            {data.hasEntries ? (
              run.map((row, i) => <Row key={start + i} row={row} columns={data.columns} position={start + i} />)
            ) : (
              <Text style={s.empty}>{data.emptyText}</Text>
            )}
            <Footer data={data} />
          </Page>
        );
      })}
    </Document>
  );
}

function FirstPageTop({ data }: { data: StatementPdfData }) {
  return (
    <>
        {data.summary.map((line, i) => (
          <View key={i} style={s.boxes} wrap={false}>
            {line.map((box, j) => (
              <View key={j} style={s.box}>
                <Text style={s.boxLabel}>{box.label}</Text>
                <Text style={[s.boxValue, box.side ? { color: sideColour(box.side) } : {}]}>{box.value}</Text>
              </View>
            ))}
          </View>
        ))}
        {data.fineness.length > 0 && (
          <View wrap={false}>
            <Text style={s.finenessHeading}>{data.finenessHeading}</Text>
            <View style={s.finenessCards}>
              {data.fineness.map((f, i) => (
                <View key={i} style={s.finenessCard}>
                  <Text style={s.finenessTitle}>{f.title}</Text>
                  {f.inLine && <Text style={{ color: STATEMENT_COLOURS.green }}>{f.inLine}</Text>}
                  {f.outLine && <Text style={{ color: STATEMENT_COLOURS.red }}>{f.outLine}</Text>}
                </View>
              ))}
            </View>
          </View>
        )}
    </>
  );
}
