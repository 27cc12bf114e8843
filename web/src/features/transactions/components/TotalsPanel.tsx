import { ArrowDown, ArrowUp } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatGrams } from '../../../domain/numberFormat';
import type { TransactionTotals } from '../../../domain/records';
import { Button } from '../../../ui/button';
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from '../../../ui/collapsible';
import { Skeleton } from '../../../ui/skeleton';
import { type Figure, type TotalsSection, totalsView } from '../rules/totals';

export interface TotalsPanelProps {
  data: TransactionTotals | undefined;
  loading: boolean;
  fetching: boolean;
  failed: boolean;
  onRetry: () => void;
  /** The account types chosen in the filter in include mode. */
  selectedAccountTypes: readonly string[];
  priorityOf: (accountType: string) => number | undefined;
}

const SIGMA = 'Σ';
const TONE = { '+': 'positive', '\u2212': 'negative', '': 'plain' } as const;

function FigureRow({ figure, net }: { figure: Figure; net?: boolean }) {
  const { t } = useTranslation();
  const Arrow = figure.sign === '+' ? ArrowUp : figure.sign === '' ? null : ArrowDown;
  return (
    <div className="bv-tx-total-row" data-net={net ? 'true' : undefined}>
      <span>{t(figure.label)}</span>
      <span className="bv-tx-total-value" data-tone={TONE[figure.sign]} data-slot="total-figure">
        {net && Arrow && <Arrow aria-hidden />}
        {figure.sign}
        {formatGrams(Math.abs(figure.value))}
      </span>
    </div>
  );
}

function Section({ section }: { section: TotalsSection }) {
  const { t } = useTranslation();
  return (
    <section data-slot="totals-section" data-kind={section.kind} className="bv-tx-totals-section">
      <h3>{`${SIGMA} ${t(section.title)}`}</h3>
      <div className="bv-tx-totals-groups">
        {section.groups.map((g, i) => (
          <div key={i} className="bv-tx-totals-group">
            <FigureRow figure={g.rows[0]} />
            <FigureRow figure={g.rows[1]} />
            <FigureRow figure={g.net} net />
          </div>
        ))}
      </div>
    </section>
  );
}

/** The movement totals of the filtered transactions, under the list. */
export function TotalsPanel({ data, loading, fetching, failed, onRetry, selectedAccountTypes, priorityOf }: TotalsPanelProps) {
  const { t } = useTranslation();
  const [othersOpen, setOthersOpen] = useState(false);
  if (loading) {
    return (
      <div data-slot="totals-panel" data-state="loading" className="bv-tx-totals">
        <div className="bv-tx-totals-groups">
          {[0, 1, 2].map((i) => (
            <Skeleton key={i} className="bv-tx-totals-placeholder" />
          ))}
        </div>
      </div>
    );
  }
  if (failed || !data) {
    return (
      <div data-slot="totals-panel" data-state="error" className="bv-tx-totals" role="alert">
        <span>{t('transaction:totalsLoadFailed')}</span>
        <Button variant="outline" size="sm" onClick={onRetry}>
          {t('common:retry')}
        </Button>
      </div>
    );
  }
  const view = totalsView(data, { selectedAccountTypes, priorityOf });
  return (
    <div data-slot="totals-panel" data-state="ready" data-fetching={fetching ? 'true' : undefined} className="bv-tx-totals">
      <Section section={view.main} />
      {view.others.length > 0 && (
        <Collapsible open={othersOpen} onOpenChange={setOthersOpen}>
          <CollapsibleTrigger asChild>
            <Button variant="ghost" size="sm" data-slot="other-movements">
              {t('transaction:otherMovements')} ({view.others.length})
              {!othersOpen && <span className="bv-muted"> {view.others.map((s) => t(s.title)).join(' · ')}</span>}
            </Button>
          </CollapsibleTrigger>
          <CollapsibleContent>
            {view.others.map((s) => (
              <Section key={s.kind} section={s} />
            ))}
          </CollapsibleContent>
        </Collapsible>
      )}
    </div>
  );
}
