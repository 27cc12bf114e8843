import { Link } from 'react-router';
import { useTranslation } from 'react-i18next';
import { translator } from '../../../i18n';
import { Badge } from '../../../ui/badge';
import { cn } from '../../../ui/utils';
import { type SummaryKind, type SummaryRange, summaryCardOf } from '../rules/summaryCard';

export interface SummaryCardProps {
  summary: unknown;
  /** The reports' range; its rows then link to the transaction list. */
  range?: SummaryRange;
  kind?: SummaryKind;
  dimmed?: boolean;
  /** Called when a link is followed (a dialog closes itself). */
  onNavigate?: () => void;
}

/** The activity summary: profit, open positions, customer trade, expenses, groups, top balances. */
export function SummaryCard({ summary, range, kind, dimmed = false, onNavigate }: SummaryCardProps) {
  // The blocks follow the language the tables are in now.
  const { i18n } = useTranslation();
  const blocks = summaryCardOf(summary, { t: translator, range, kind });
  return (
    <div data-slot="summary-card" data-language={i18n.language} className={cn('bv-summary-card', dimmed && 'bv-dimmed')} aria-busy={dimmed}>
      {blocks.map((block, i) => (
        <section key={`${block.kind}-${i}`} className={cn('bv-summary-block', `bv-summary-${block.kind}`)} data-block={block.kind}>
          <h3 className="bv-summary-title">{block.title}</h3>
          <dl>
            {block.rows.map((row, j) => (
              <div key={j} className={cn('bv-summary-row', row.strong && 'bv-strong', row.tone && `bv-tone-${row.tone}`)}>
                <dt>
                  {row.link ? (
                    <Link to={row.link.to} title={row.link.title} onClick={onNavigate}>
                      {row.label}
                    </Link>
                  ) : (
                    row.label
                  )}
                </dt>
                <dd>
                  <span className="bv-num">{row.value}</span>
                  {row.badge && <Badge variant="soft">{row.badge}</Badge>}
                </dd>
              </div>
            ))}
          </dl>
        </section>
      ))}
    </div>
  );
}
