import './risk.css';
import { Info } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { formatAmount, formatGrams } from '../../../domain/numberFormat';
import type { Id } from '../../../domain/records';
import { Skeleton } from '../../../ui/skeleton';
import { Tooltip, TooltipContent, TooltipTrigger } from '../../../ui/tooltip';
import { useGetCompanyQuery } from '../../company';
import { useGetAccountTradeSummaryQuery, useGetLegacyTradeQuery } from '../api';
import { RiskCard } from './RiskCard';
import { TIER_KEYS, shortDayText, tradeCardsView } from './tradeSummaryRules';

const ARROW = ' → ';

function InOut({ inGrams, outGrams }: { inGrams: number; outGrams: number }) {
  const { t } = useTranslation();
  return (
    <dl className="bv-trade-inout">
      <dt>{t('common:received')}</dt>
      <dd>{formatGrams(inGrams)}</dd>
      <dt>{t('glossary:given')}</dt>
      <dd>{formatGrams(outGrams)}</dd>
    </dl>
  );
}

/** The row of cards on an account's detail: labour, volume, the scorecard, risk and the prior period. */
export function TradeSummaryCards({ accountId, onEditAccount }: { accountId: Id; onEditAccount?: () => void }) {
  const { t } = useTranslation();
  const summary = useGetAccountTradeSummaryQuery(accountId, { refetchOnMountOrArgChange: true });
  const legacy = useGetLegacyTradeQuery(accountId);
  const company = useGetCompanyQuery();
  if (summary.isLoading || legacy.isLoading) {
    return (
      <div data-slot="trade-summary" className="bv-trade-row" aria-busy>
        {[0, 1, 2].map((i) => (
          <Skeleton key={i} className="bv-trade-card" />
        ))}
      </div>
    );
  }
  const view = tradeCardsView(summary.data, legacy.data);
  if (!view) return null;
  const { trade, prior } = view;
  const currency = company.data?.base_currency ?? 'TRY';
  return (
    <div data-slot="trade-summary" className="bv-trade-row">
      {trade && (
        <>
          <section data-card="net-labor" className="bv-trade-card">
            <span className="bv-muted">{t('glossary:netLabor')}</span>
            <strong data-negative={trade.laborNetNegative ? '' : undefined} className="bv-trade-figure">
              {formatGrams(trade.laborNet)}
            </strong>
            <InOut inGrams={trade.laborIn} outGrams={trade.laborOut} />
          </section>
          <section data-card="volume" className="bv-trade-card">
            <span className="bv-muted">{t('accounts:totalVolume')}</span>
            <strong className="bv-trade-figure">{formatGrams(trade.volume)}</strong>
            <InOut inGrams={trade.goldIn} outGrams={trade.goldOut} />
          </section>
          <section data-card="scorecard" className="bv-trade-card">
            <span className="bv-muted bv-trade-title">
              {t('onboarding:accountsKarneTitle')}
              <Tooltip>
                <TooltipTrigger asChild>
                  <button type="button" className="bv-risk-info" aria-label={t('accounts:scoringCriteria')}>
                    <Info aria-hidden />
                  </button>
                </TooltipTrigger>
                <TooltipContent>
                  <b>{t('accounts:scoringCriteria')}</b> {t('accounts:tierRankHint')}
                </TooltipContent>
              </Tooltip>
            </span>
            {trade.tier && (
              <span data-slot="tier-badge" data-tier={trade.tier} className="bv-tier-badge">
                {t(TIER_KEYS[trade.tier])} | {trade.tierScore ?? 0}/100
              </span>
            )}
            <dl className="bv-trade-inout">
              <dt>{t('glossary:transaction')}</dt>
              <dd data-slot="tx-count">{trade.txCount}</dd>
              <dt>{t('glossary:date')}</dt>
              <dd>
                {[shortDayText(trade.firstAt), shortDayText(trade.lastAt)].join(ARROW)}
              </dd>
            </dl>
          </section>
        </>
      )}
      <RiskCard accountId={accountId} onEditAccount={onEditAccount} />
      {prior && (
        <section data-card="previous-scorecard" className="bv-trade-card">
          <span className="bv-muted">{t('accounts:previousScorecard')}</span>
          <strong className="bv-trade-figure">
            {prior.txCount} {t('accounts:txCarriedOver')}
          </strong>
          <dl className="bv-trade-inout">
            <dt>{t('accounts:priorLabor')}</dt>
            <dd>
              {formatGrams(prior.laborGrams)}
              {prior.laborCash > 0 && ` · ${formatAmount(prior.laborCash, currency)}`}
            </dd>
            <dt>{t('accounts:priorVolume')}</dt>
            <dd>{formatGrams(prior.volumeGrams)}</dd>
          </dl>
          {prior.asOfDate && (
            <span className="bv-muted">
              {t('accounts:carryOverDatePrefix')}
              {prior.asOfDate.split('-').reverse().join('.')}
            </span>
          )}
        </section>
      )}
    </div>
  );
}
