import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useGetUserPreferencesQuery } from '../../../api/endpoints/preferences';
import { formatNumber, formatTry } from '../../../domain/numberFormat';
import { companyTimeZone } from '../../../domain/timeZone';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { personnelActions } from '../../../store/slices/personnel';
import { type BatchRow, transactionActions } from '../../../store/slices/transaction';
import { Button } from '../../../ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../../ui/dialog';
import { TextInput } from '../../../ui/input';
import { NativeSelect, NativeSelectOption } from '../../../ui/native-select';
import { useListAccountsQuery } from '../../accounts';
import { GoldRateChips } from '../../wizard';
import { useListPersonnelQuery } from '../api';
import { useGramPrice } from '../hooks';
import { figureOrZero, payrollLines, payrollRate, payrollStaff, rateOnOpening, WAGE_SUFFIX } from '../rules/staffRules';

/** The weekly payroll: every wage as one expense entry in fine gold, opened in the wizard. */
export function PayrollDialog() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const open = useAppSelector((s) => s.personnel.payrollModalOpen);
  const gram = useGramPrice();
  const { data: members = [] } = useListPersonnelQuery({ active_only: true }, { skip: !open });
  const { data: accounts } = useListAccountsQuery({ type: 'EXPENSE', isArchived: false, limit: 500 }, { skip: !open });
  const { data: preferences } = useGetUserPreferencesQuery();
  const [rateText, setRateText] = useState('');
  const [accountId, setAccountId] = useState('');
  const [error, setError] = useState<string | null>(null);
  const taken = useRef(false);
  const rateRef = useRef<HTMLInputElement>(null);

  const staff = useMemo(() => payrollStaff(members), [members]);
  const total = staff.reduce((sum, m) => sum + figureOrZero(m.weekly_salary_try), 0);
  const rate = payrollRate(rateText);
  const expenseAccounts = (accounts ?? []).filter((a) => a.type === 'EXPENSE' && !a.is_archived);

  // The live price fills the rate once per opening; later prices leave the field alone.
  useEffect(() => {
    const next = rateOnOpening({ open, taken: taken.current, text: rateText, price: gram });
    taken.current = next.taken;
    if (next.text !== rateText) setRateText(next.text);
  }, [open, gram, rateText]);

  useEffect(() => {
    if (!open) return;
    const timer = setTimeout(() => rateRef.current?.focus(), 80);
    return () => clearTimeout(timer);
  }, [open]);

  const close = () => {
    setRateText('');
    setAccountId('');
    setError(null);
    taken.current = false;
    dispatch(personnelActions.closePayrollModal());
  };

  const openEntry = () => {
    if (!accountId) return setError(t('personnel:selectAnAccount'));
    if (staff.length === 0) return setError(t('personnel:noStaffWithWage'));
    const rows = payrollLines({ staff, rate, accountId, now: new Date(), timeZone: companyTimeZone(preferences), wageSuffix: WAGE_SUFFIX });
    dispatch(
      transactionActions.openWizardWithType({
        accountId,
        txType: 'EXPENSE_ENTRY',
        txLabel: t('personnel:weeklyExpense'),
        initialRows: rows as unknown as BatchRow[],
      }),
    );
    close();
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && close()}>
      <DialogContent data-dialog="payroll" onOpenAutoFocus={(e) => e.preventDefault()}>
        <DialogHeader>
          <DialogTitle>{t('personnel:weeklyExpense')}</DialogTitle>
          <DialogDescription>{t('personnel:recordWagesAsExpense')}</DialogDescription>
        </DialogHeader>
        <div className="bv-staff-tiles">
          <div data-slot="payroll-count">
            <small>{t('glossary:roleStaff')}</small>
            <strong>{staff.length}</strong>
          </div>
          <div data-slot="payroll-total">
            <small>{t('personnel:total')}</small>
            <strong>{formatTry(total, 0)}</strong>
          </div>
          <div data-slot="payroll-fine">
            <small>{t('personnel:fineGoldValue')}</small>
            <strong>{rate !== null ? t('personnel:memberFine', { grams: formatNumber(total / rate, 2) }) : t('personnel:none')}</strong>
          </div>
        </div>
        <label className="bv-staff-field">
          <span>{t('personnel:rateFineGold')}</span>
          <TextInput ref={rateRef} inputMode="decimal" value={rateText} onChange={(e) => setRateText(e.target.value)} />
          <GoldRateChips currency="TRY" onApply={setRateText} />
          <small>{t('personnel:rateAutoUpdate')}</small>
        </label>
        <h3 className="bv-staff-section">{t('personnel:detail')}</h3>
        <ul className="bv-staff-payroll-list">
          {staff.map((m) => (
            <li key={m.id}>
              <span>{m.name}</span>
              <span>{formatTry(figureOrZero(m.weekly_salary_try), 0)}</span>
              {rate !== null ? <span>{t('personnel:memberFine', { grams: formatNumber(figureOrZero(m.weekly_salary_try) / rate, 3) })}</span> : null}
            </li>
          ))}
        </ul>
        <label className="bv-staff-field">
          <span>
            {t('personnel:expenseAccount')} <span className="bv-staff-required">{t('personnel:requiredMark')}</span>
          </span>
          <NativeSelect
            value={accountId}
            onChange={(e) => {
              setAccountId(e.target.value);
              setError(null);
            }}
          >
            <NativeSelectOption value="">{t('personnel:selectExpenseAccount')}</NativeSelectOption>
            {expenseAccounts.map((a) => (
              <NativeSelectOption key={a.id} value={a.id}>
                {a.code ? t('personnel:accountWithCode', { name: a.name, code: a.code }) : a.name}
              </NativeSelectOption>
            ))}
          </NativeSelect>
          <small>{t('personnel:expenseAccountHint')}</small>
        </label>
        {error ? <p role="alert">{error}</p> : null}
        <DialogFooter>
          <Button type="button" variant="outline" onClick={close}>
            {t('common:cancelAction')}
          </Button>
          <Button type="button" disabled={!accountId || staff.length === 0} onClick={openEntry}>
            {t('personnel:openExpenseEntry')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
