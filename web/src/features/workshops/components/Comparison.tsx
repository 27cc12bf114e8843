import { useTranslation } from 'react-i18next';
import type { Decimal } from '../../../domain/decimal';
import { formatNumber } from '../../../domain/numberFormat';
import type { Movement, WeeklyBalance } from '../../../domain/records';
import type { TransactionRecord } from '../../../domain/transaction';
import { Badge } from '../../../ui/badge';
import {
  COMPARED_TYPES,
  type ComparedType,
  type Entry,
  type MatchResult,
  craftsmanEntries,
  differenceCount,
  matchEntries,
  ownerEntries,
  remainingCheck,
  typeTotals,
} from '../rules/comparison';

const dayText = (iso: string, zone: string) => new Intl.DateTimeFormat('tr-TR', { day: '2-digit', month: 'short', timeZone: zone }).format(new Date(iso));
const chronological = (es: Entry[]) => [...es].sort((a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0));
const fine3 = (d: Decimal) => d.toFixed(3);

export interface ComparisonProps {
  transactions: readonly TransactionRecord[];
  movements: readonly Movement[];
  balance: WeeklyBalance | null;
  craftsmanName: string;
  timeZone: string;
}

/** The owner's ledger on the workshop's account against the craftsman's records of the week. */
export function Comparison({ transactions, movements, balance, craftsmanName, timeZone }: ComparisonProps) {
  const { t } = useTranslation();
  // Oldest first on both sides: the service lists transactions newest first, and the greedy
  // pairing would then hand an early entry's partner to a later one.
  const owner = chronological(ownerEntries(transactions));
  const craftsman = chronological(craftsmanEntries(movements.filter((m) => m.type !== 'CARRY_FORWARD')));
  const results = matchEntries(owner, craftsman, timeZone);
  const differences = differenceCount(results);
  const remaining = remainingCheck(balance);

  const describe = (r: MatchResult): string => {
    switch (r.status) {
      case 'matched':
        return t('workshops:recordsMatch');
      case 'matched_week':
        return t('workshops:matchedOtherDay', { owner: dayText(r.owner!.createdAt, timeZone), craftsman: dayText(r.craftsman!.createdAt, timeZone) });
      case 'amount_mismatch':
        return t('workshops:amountDiffers', { owner: fine3(r.owner!.fine), craftsman: fine3(r.craftsman!.fine) });
      case 'owner_only':
        return t('workshops:onlyOwnerRecord');
      default:
        return t('workshops:onlyCraftsmanRecord');
    }
  };
  const row = (type: ComparedType, title: string, ownerLabel: string, craftsmanLabel: string) => {
    const x = typeTotals(owner, craftsman, type);
    return (
      <div className="bv-ws-cmp-row" data-slot={`totals-${type}`} key={type}>
        <strong>{title}</strong>
        <span>{`${ownerLabel}: ${formatNumber(x.owner, 2)}`}</span>
        <span>{`${craftsmanLabel}: ${formatNumber(x.craftsman, 2)}`}</span>
        <span data-match={x.matches || undefined}>
          {x.matches ? t('workshops:matching') : t('workshops:differencePct', { grams: formatNumber(x.difference.abs(), 2), pct: formatNumber(x.percent, 1) })}
        </span>
      </div>
    );
  };
  const entryText = (e: Entry) =>
    [dayText(e.createdAt, timeZone), e.direction, e.product, e.fineness ? formatNumber(e.fineness, 0) : '', formatNumber(e.weight, 2), fine3(e.fine)].filter((x) => x !== '').join(' · ');
  const fireShown = COMPARED_TYPES.includes('FIRE_LOSS') && (owner.some((e) => e.type === 'FIRE_LOSS') || craftsman.some((e) => e.type === 'FIRE_LOSS'));
  return (
    <section className="bv-ws-cmp" data-slot="comparison" aria-label={t('workshops:craftsmanEntriesTitle', { name: craftsmanName })}>
      <header>
        <h3>{t('workshops:craftsmanEntriesTitle', { name: craftsmanName })}</h3>
        <Badge variant={differences > 0 ? 'warning' : 'success'} data-slot="difference-count">
          {differences > 0 ? t('workshops:mismatchCount', { count: differences }) : t('workshops:consistent')}
        </Badge>
      </header>
      <h4>{t('workshops:fineGoldSummary')}</h4>
      {row('DEPOSIT', t('workshops:goldIn'), t('workshops:ownerGave'), t('workshops:craftsmanReceived', { name: craftsmanName }))}
      {row('OUTPUT', t('workshops:productOut'), t('workshops:ownerReceived'), t('workshops:craftsmanDelivered', { name: craftsmanName }))}
      {fireShown && row('FIRE_LOSS', t('workshops:scrapWord'), t('workshops:ownerRecord'), t('workshops:craftsmanDeclared', { name: craftsmanName }))}
      <div className="bv-ws-cmp-row" data-slot="remaining-check" data-differs={remaining.differs || undefined}>
        <span>{`${t('workshops:remainingRecorded')}: ${formatNumber(remaining.recorded, 2)}`}</span>
        <span>{`${t('workshops:remainingCalc')}: ${formatNumber(remaining.computed, 2)}`}</span>
      </div>
      <h4>{t('workshops:matchedEntryDetails')}</h4>
      {results.length === 0 ? (
        <p>{t('workshops:noEntriesThisWeek')}</p>
      ) : (
        <ul>
          {results.map((r) => (
            <li key={(r.owner ?? r.craftsman)!.key + (r.craftsman?.key ?? '')} data-status={r.status}>
              <span>{entryText((r.owner ?? r.craftsman)!)}</span>
              <span>{describe(r)}</span>
              {r.status === 'craftsman_only' && <Badge variant="outline">{t('workshops:craftsmanRecord')}</Badge>}
              {r.status === 'owner_only' && <Badge variant="outline">{t('workshops:ownerRecord')}</Badge>}
              {r.status === 'matched_week' && <Badge variant="outline">{t('workshops:differentDay')}</Badge>}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
