import { useTranslation } from 'react-i18next';
import type { Account, AccountBalance } from '../../../domain/records';
import { isIntercompany } from '../list/listRules';
import { balanceCards, intercompanyCards, signedGrams } from './detailRules';

const grams = (text: string) => `${text} g`;
const pair = (a: string, aText: string, b: string, bText: string) => `${a}: ${grams(aText)} · ${b}: ${grams(bText)}`;

/** The account's balances: one card per unit, or the two inter-company cards. */
export function BalanceCards({ account, balance, baseCurrency }: { account: Account; balance: AccountBalance | undefined; baseCurrency: string }) {
  const { t } = useTranslation();
  if (isIntercompany(account.type)) {
    const c = intercompanyCards(balance);
    const net = signedGrams(c.net.value);
    const profit = signedGrams(c.profit.value);
    return (
      <div data-tour="account.balances" data-slot="balance-cards" className="bv-acc-cards">
        <div data-slot="balance-card" data-unit="intercompany-net" className="bv-acc-card" title={t('accounts:intercompanyNetHint')}>
          <span className="bv-acc-card-title">{t('accounts:totalNet')}</span>
          <span data-slot="card-value" data-tone={net.tone} className="bv-acc-card-value">
            {grams(net.text)}
          </span>
          <span className="bv-acc-card-sub">
            {pair(t('common:received'), c.net.inText, t('glossary:given'), c.net.outText)}
          </span>
        </div>
        <div data-slot="balance-card" data-unit="intercompany-profit" className="bv-acc-card">
          <span className="bv-acc-card-title">
            {account.type === 'HEADQUARTERS' ? t('accounts:intercompanyProfitTransferred') : t('accounts:intercompanyProfitReceived')}
          </span>
          <span data-slot="card-value" data-tone={profit.tone} className="bv-acc-card-value">
            {grams(profit.text)}
          </span>
          <span className="bv-acc-card-sub">
            {pair(t('glossary:profit'), c.profit.profitText, t('glossary:loss'), c.profit.lossText)}
          </span>
        </div>
      </div>
    );
  }
  const cards = balanceCards(balance?.snapshots ?? [], baseCurrency);
  return (
    <div data-tour="account.balances" data-slot="balance-cards" className="bv-acc-cards">
      {cards.map((c) => (
        <div key={c.unit} data-slot="balance-card" data-unit={c.unit} data-colour={c.colour} className={`bv-acc-card bv-acc-card-${c.colour}`}>
          <span className="bv-acc-card-title">
            {c.unit === 'GOLD_HAS' ? t('glossary:goldBalance') : t('accounts:currencyBalance', { currency: c.unit === 'TRY' ? 'TL' : c.unit })}
          </span>
          <span data-slot="card-value" data-tone={c.tone} className="bv-acc-card-value">
            {c.unit === 'GOLD_HAS' ? grams(c.text) : c.text}
          </span>
          {c.side ? (
            <span data-slot="card-side" data-side={c.side} className="bv-acc-card-side">
              {c.side === 'creditor' ? t('glossary:creditor') : t('glossary:debtor')}
            </span>
          ) : null}
        </div>
      ))}
    </div>
  );
}
