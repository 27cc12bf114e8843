import { skipToken } from '@reduxjs/toolkit/query';
import { Calculator as CalculatorIcon } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { NumberCell } from '../../../components/NumberCell';
import { formatGrams, formatNumber, formatTryNarrow } from '../../../domain/numberFormat';
import { Button } from '../../../ui/button';
import { NativeSelect } from '../../../ui/native-select';
import { Popover, PopoverContent, PopoverTrigger } from '../../../ui/popover';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../../ui/tabs';
import { useGetAccountBalanceQuery } from '../../accounts';
import { readFigure, type EntryRow } from '../rules/entryRow';
import { cashToGram, grossToWeigh, remainingDebt, weightText } from '../rules/calculator';

export type CalculatorTab = 'cashToGram' | 'gramToCash' | 'hasDebt';
const CURRENCIES = ['TRY', 'USD', 'EUR', 'GBP', 'CHF'] as const;
const PRESETS = ['1000', '916', '750', '585'] as const;
const LIMIT = 9_000_000;
const FINE_UNIT = 'has g';

const text = (v: number | null) => (v === null ? '' : String(v));
const value = (t: string) => readFigure(t)?.toNumber() ?? null;

/** The header's calculator: its results go into the grid's active row. */
export function Calculator({
  accountId,
  type,
  rows,
  onApply,
}: {
  accountId: string;
  type: string;
  rows: readonly EntryRow[];
  onApply: (updates: Partial<EntryRow>) => void;
}) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [tab, setTab] = useState<CalculatorTab>('cashToGram');
  const [currency, setCurrency] = useState<string>('TRY');
  const [amount, setAmount] = useState('');
  const [rate, setRate] = useState('');
  const [grams, setGrams] = useState('');
  const [target, setTarget] = useState('');
  const [millesimal, setMillesimal] = useState('916');
  const debtOffered = !!accountId && (type === 'GOLD_RECEIVED' || type === 'GOLD_RECEIVED_SCRAP');
  const shownTab = tab === 'hasDebt' && !debtOffered ? 'cashToGram' : tab;
  const balance = useGetAccountBalanceQuery(open && debtOffered ? accountId : skipToken);
  const unit = currency === 'TRY' ? '₺' : currency;
  const fine = cashToGram(amount, rate);
  const remaining = balance.data ? remainingDebt(balance.data.snapshots ?? [], rows) : null;
  const gross = grossToWeigh(target, millesimal);

  const applyCash = () => {
    const amountText = currency === 'TRY' ? formatTryNarrow(amount) : `${formatNumber(amount)} ${currency}`;
    onApply({
      weightGrams: weightText(fine),
      millesimal: '1000',
      description: t('tools:tlToGramNoteFull', { amount: amountText, grams: formatNumber(fine), rate: formatNumber(rate), unit }),
    });
    setAmount('');
    setOpen(false);
  };
  const applyDebt = () => {
    onApply({ weightGrams: weightText(gross), millesimal });
    setOpen(false);
  };

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button variant="outline" size="icon" aria-label={t('transaction:calculator')} title={t('transaction:calculator')} data-slot="wizard-calculator">
          <CalculatorIcon aria-hidden />
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="bv-wizard-calculator">
        <Tabs value={shownTab} onValueChange={(v) => setTab(v as CalculatorTab)}>
          <TabsList>
            <TabsTrigger value="cashToGram">{t('tools:cashToGram')}</TabsTrigger>
            <TabsTrigger value="gramToCash">{t('tools:gramToCash')}</TabsTrigger>
            {debtOffered && <TabsTrigger value="hasDebt">{t('transaction:hasDebtCalculatorShort')}</TabsTrigger>}
          </TabsList>
          {shownTab !== 'hasDebt' && (
            <div className="bv-wizard-calculator-fields">
              <label>
                {t('common:currency')}
                <NativeSelect value={currency} onChange={(e) => setCurrency(e.target.value)}>
                  {CURRENCIES.map((c) => (
                    <option key={c} value={c}>
                      {c}
                    </option>
                  ))}
                </NativeSelect>
              </label>
              <label>
                {t('tools:rateUnitPerGram', { unit })}
                <NumberCell value={value(rate)} onValueChange={(v) => setRate(text(v === null ? null : Math.min(v, LIMIT)))} data-field="calc-rate" />
              </label>
            </div>
          )}
          <TabsContent value="cashToGram">
            <p>{t('transaction:resultToActiveRow')}</p>
            <label>
              {currency === 'TRY' ? t('transaction:cashAmount') : t('tools:amountOf', { currency })}
              <NumberCell value={value(amount)} onValueChange={(v) => setAmount(text(v === null ? null : Math.min(v, LIMIT)))} data-field="calc-amount" />
            </label>
            <output data-slot="calc-fine">
              {`${t('glossary:fineGold')}: ${formatNumber(fine, 3)} ${FINE_UNIT}`}
            </output>
            <Button onClick={applyCash} disabled={!(fine > 0)}>
              {t('tools:applyToAmount')}
            </Button>
          </TabsContent>
          <TabsContent value="gramToCash">
            <label>
              {t('transaction:gramFine')}
              <NumberCell value={value(grams)} onValueChange={(v) => setGrams(text(v === null ? null : Math.min(v, 1_000_000)))} />
            </label>
            <output>
              {t('transaction:amountOfUnit', { unit })}: {formatNumber((value(grams) ?? 0) * (value(rate) ?? 0))}
            </output>
            <p>{t('transaction:goldTxAmountNote')}</p>
          </TabsContent>
          {debtOffered && (
            <TabsContent value="hasDebt">
              <p>{t('transaction:remainingHasDebtHint')}</p>
              <div data-slot="calc-remaining">
                {t('transaction:remainingHasDebt')}:{' '}
                {balance.isError ? (
                  <>
                    {t('transaction:remainingHasDebtFailed')}{' '}
                    <Button variant="link" onClick={() => void balance.refetch()}>
                      {t('common:retryAction')}
                    </Button>
                  </>
                ) : remaining === null ? (
                  '…'
                ) : remaining > 0 ? (
                  formatGrams(remaining)
                ) : remaining < 0 ? (
                  t('transaction:accountInCredit', { amount: formatGrams(-remaining) })
                ) : (
                  t('transaction:noRemainingDebt')
                )}
              </div>
              <label>
                {t('transaction:hasToCollect')}
                <NumberCell value={value(target)} onValueChange={(v) => setTarget(text(v))} decimals={3} data-field="calc-target" />
              </label>
              {remaining !== null && remaining > 0 && (
                <Button variant="outline" onClick={() => setTarget(String(remaining))}>
                  {t('transaction:collectAll')}
                </Button>
              )}
              {remaining !== null && remaining > 0 && (value(target) ?? 0) > remaining && <p role="alert">{t('transaction:exceedsRemainingDebt')}</p>}
              <label>
                {t('transaction:millesimalRange')}
                <NumberCell
                  value={value(millesimal)}
                  onValueChange={(v) => setMillesimal(text(v))}
                  isAllowed={(v) => v === null || v <= 1000}
                  grouping={false}
                  placeholder={t('transaction:millesimalExample')}
                  data-field="calc-millesimal"
                />
              </label>
              <div className="bv-wizard-presets">
                {PRESETS.map((p) => (
                  <Button key={p} size="sm" variant={millesimal === p ? 'default' : 'outline'} onClick={() => setMillesimal(p)}>
                    {p}
                  </Button>
                ))}
              </div>
              <output data-slot="calc-gross">
                {t('transaction:weighAmount')}: {formatGrams(gross)}
              </output>
              <Button onClick={applyDebt} disabled={!(gross > 0)}>
                {t('transaction:applyToRow')}
              </Button>
            </TabsContent>
          )}
        </Tabs>
      </PopoverContent>
    </Popover>
  );
}
