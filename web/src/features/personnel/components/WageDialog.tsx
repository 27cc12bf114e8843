import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatNumber, formatTry } from '../../../domain/numberFormat';
import { Button } from '../../../ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../../ui/dialog';
import { TextInput } from '../../../ui/input';
import { useUpdateWeeklySalaryMutation } from '../api';
import { useGramPrice, useRequestToasts } from '../hooks';
import { fineEquivalent, figureOrZero, raiseForWage, wageAfterRaise } from '../rules/staffRules';

export interface WageDialogProps {
  personnelId: string;
  current: number;
  open: boolean;
  onClose: () => void;
}

/** The weekly wage by a raise in percent or as a new figure, each following the other. */
export function WageDialog({ personnelId, current, open, onClose }: WageDialogProps) {
  const { t } = useTranslation();
  const [raise, setRaise] = useState('0');
  const [wage, setWage] = useState(current.toFixed(2));
  const [save, saving] = useUpdateWeeklySalaryMutation();
  const toasts = useRequestToasts();
  const gram = useGramPrice();

  useEffect(() => {
    if (!open) return;
    setRaise('0');
    setWage(current.toFixed(2));
  }, [open, current]);

  const next = figureOrZero(wage);
  const fine = fineEquivalent(next, gram);

  const submit = async () => {
    if (next < 0) return;
    const result = await save({ id: personnelId, salary_try: next });
    if ('error' in result) {
      toasts.failure(result.error, t('settings:updateFailed'));
      return;
    }
    toasts.success(t('personnel:weeklyWageUpdated', { amount: formatTry(next, 2) }));
    onClose();
  };

  return (
    <Dialog open={open} onOpenChange={(o) => !o && onClose()}>
      <DialogContent data-dialog="wage">
        <DialogHeader>
          <DialogTitle>{t('personnel:updateWeeklyWage')}</DialogTitle>
        </DialogHeader>
        <form
          className="bv-staff-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (!saving.isLoading) void submit();
          }}
        >
          <p className="bv-staff-field">
            <small>{t('personnel:currentWeeklyWage')}</small>
            <strong>{formatTry(current, 2)}</strong>
          </p>
          <label className="bv-staff-field">
            <span>{t('personnel:raisePct')}</span>
            <TextInput
              inputMode="decimal"
              value={raise}
              onChange={(e) => {
                setRaise(e.target.value);
                setWage(wageAfterRaise(current, e.target.value));
              }}
            />
          </label>
          <label className="bv-staff-field">
            <span>{t('personnel:newWeeklyWage')}</span>
            <TextInput
              inputMode="decimal"
              value={wage}
              onChange={(e) => {
                setWage(e.target.value);
                setRaise(raiseForWage(current, e.target.value));
              }}
            />
          </label>
          <p className="bv-staff-field">
            <small>{t('personnel:fineGoldValue')}</small>
            <strong>{fine !== null ? t('personnel:memberFine', { grams: formatNumber(fine, 3) }) : t('personnel:none')}</strong>
          </p>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose}>
              {t('common:cancelAction')}
            </Button>
            <Button type="submit" disabled={saving.isLoading || next < 0}>
              {t('common:update')}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
