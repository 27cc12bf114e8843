import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Advance, AdvanceType } from '../../../domain/records';
import { Button } from '../../../ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../../ui/dialog';
import { TextInput } from '../../../ui/input';
import { useCreateAdvanceMutation, useUpdateAdvanceMutation } from '../api';
import { useRequestToasts } from '../hooks';
import { entryBody, readFigure } from '../rules/staffRules';

export interface AdvanceEntryDialogProps {
  personnelId: string;
  /** The entry edited; none for a new one. */
  entry: Advance | null;
  open: boolean;
  today: string;
  onClose: () => void;
  onAdded: () => void;
}

/** Adding or editing an advance or a deduction; an amount not above 0 is never sent. */
export function AdvanceEntryDialog({ personnelId, entry, open, today, onClose, onAdded }: AdvanceEntryDialogProps) {
  const { t } = useTranslation();
  const [type, setType] = useState<AdvanceType>('ADVANCE');
  const [amount, setAmount] = useState('');
  const [date, setDate] = useState(today);
  const [notes, setNotes] = useState('');
  const [create, creating] = useCreateAdvanceMutation();
  const [update, updating] = useUpdateAdvanceMutation();
  const toasts = useRequestToasts();

  useEffect(() => {
    if (!open) return;
    setType(entry?.type ?? 'ADVANCE');
    const a = entry ? readFigure(entry.amount) : null;
    setAmount(a === null ? '' : a.toFixed(2));
    setDate(entry?.date ?? today);
    setNotes(entry?.notes ?? '');
  }, [open, entry, today]);

  const value = readFigure(amount);
  const valid = value !== null && value > 0;
  const busy = creating.isLoading || updating.isLoading;

  const save = async () => {
    if (!valid) return;
    const body = entryBody({ type, amount, date, notes });
    const result = entry ? await update({ personnel_id: personnelId, advance_id: entry.id, ...body }) : await create({ personnel_id: personnelId, ...body });
    if ('error' in result) {
      toasts.failure(result.error);
      return;
    }
    toasts.success(t(entry ? 'personnel:entryUpdated' : type === 'ADVANCE' ? 'personnel:advanceSaved' : 'personnel:deductionSaved'));
    if (!entry) onAdded();
    onClose();
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent data-dialog="advance">
        <DialogHeader>
          <DialogTitle>{t(entry ? 'personnel:editAdvance' : 'personnel:addAdvance')}</DialogTitle>
        </DialogHeader>
        <form
          className="bv-staff-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (!busy) void save();
          }}
        >
          <fieldset className="bv-staff-field">
            <legend>{t('personnel:advanceOrDeduction')}</legend>
            <div className="bv-staff-roles" role="radiogroup" aria-label={t('personnel:advanceOrDeduction')}>
              {(['ADVANCE', 'DEDUCTION'] as const).map((k) => (
                <button key={k} type="button" role="radio" aria-checked={type === k} className="bv-staff-role" data-active={type === k || undefined} onClick={() => setType(k)}>
                  {t(k === 'ADVANCE' ? 'personnel:advance' : 'personnel:deduction')}
                </button>
              ))}
            </div>
          </fieldset>
          <label className="bv-staff-field">
            <span>{t('personnel:colAmount')}</span>
            <TextInput inputMode="decimal" value={amount} aria-invalid={amount !== '' && !valid} onChange={(e) => setAmount(e.target.value)} />
          </label>
          <label className="bv-staff-field">
            <span>{t('personnel:colDate')}</span>
            <TextInput type="date" value={date} aria-description={date ? undefined : t('personnel:pickDate')} onChange={(e) => setDate(e.target.value)} />
            {date ? null : <small>{t('personnel:pickDate')}</small>}
          </label>
          <label className="bv-staff-field">
            <span>{t('personnel:colNote')}</span>
            <TextInput value={notes} placeholder={t('personnel:notePlaceholderAscii')} onChange={(e) => setNotes(e.target.value)} />
          </label>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose}>
              {t('common:cancelAction')}
            </Button>
            <Button type="submit" disabled={!valid || busy}>
              {t(entry ? 'common:update' : 'common:save')}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
