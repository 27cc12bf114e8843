import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Personnel, StaffRole } from '../../../domain/records';
import { formatNumber } from '../../../domain/numberFormat';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { personnelActions } from '../../../store/slices/personnel';
import { Button } from '../../../ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../../ui/dialog';
import { TextInput } from '../../../ui/input';
import { TextArea } from '../../../ui/textarea';
import { useCreatePersonnelMutation, useListPersonnelQuery, useUpdatePersonnelMutation } from '../api';
import { useGramPrice, useRequestToasts } from '../hooks';
import { fineEquivalent, figureOrZero, localPhone, memberBody, type MemberFields, readFigure } from '../rules/staffRules';

const ROLES: readonly { role: StaffRole; label: string; hint: string }[] = [
  { role: 'CRAFTSMAN', label: 'glossary:roleCraftsman', hint: 'personnel:craftsmanHint' },
  { role: 'STAFF', label: 'glossary:roleStaff', hint: 'personnel:generalEmployee' },
  { role: 'OTHER', label: 'common:other', hint: 'personnel:otherCategories' },
];

type Fields = MemberFields;

const EMPTY: Fields = { name: '', role: 'STAFF', phone: '', notes: '', wage: '' };

function fieldsOf(member: Personnel | undefined): Fields {
  if (!member) return EMPTY;
  const wage = readFigure(member.weekly_salary_try);
  return {
    name: member.name,
    role: member.role,
    phone: localPhone(member.phone ?? ''),
    notes: member.notes ?? '',
    wage: wage === null ? '' : wage.toFixed(2),
  };
}

/** Adding or editing a member, opened through the personnel slice from the list or the detail. */
export function StaffMemberDialog() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const { dialogOpen, editId } = useAppSelector((s) => s.personnel);
  const { data: all } = useListPersonnelQuery({ active_only: false }, { skip: !dialogOpen || editId === null });
  const editing = editId !== null;
  const member = all?.find((m) => m.id === editId);
  const [fields, setFields] = useState<Fields>(EMPTY);
  const [create, creating] = useCreatePersonnelMutation();
  const [update, updating] = useUpdatePersonnelMutation();
  const toasts = useRequestToasts();
  const gram = useGramPrice();
  const nameRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (dialogOpen) setFields(editing ? fieldsOf(member) : EMPTY);
  }, [dialogOpen, editing, member]);

  const busy = creating.isLoading || updating.isLoading;
  const set = (patch: Partial<Fields>) => setFields((f) => ({ ...f, ...patch }));
  const close = () => dispatch(personnelActions.closeDialog());
  const wage = figureOrZero(fields.wage);
  const fine = fineEquivalent(wage, gram);

  const save = async () => {
    const body = memberBody(fields);
    const result = editing && editId ? await update({ id: editId, ...body }) : await create(body);
    if ('error' in result) {
      toasts.failure(result.error);
      return;
    }
    toasts.success(t(editing ? 'personnel:updated' : 'personnel:added'));
    close();
  };

  return (
    <Dialog open={dialogOpen} onOpenChange={(open) => !open && close()}>
      <DialogContent
        data-dialog="staff-member"
        onOpenAutoFocus={(e) => {
          if (!editing) {
            e.preventDefault();
            nameRef.current?.focus();
          }
        }}
      >
        <DialogHeader>
          <DialogTitle>{t(editing ? 'personnel:edit' : 'personnel:addNew')}</DialogTitle>
          <DialogDescription>{t(editing ? 'personnel:updateAndSave' : 'personnel:createHint')}</DialogDescription>
        </DialogHeader>
        <form
          className="bv-staff-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (fields.name.trim() && wage >= 0 && !busy) void save();
          }}
        >
          <h3 className="bv-staff-section">{t('personnel:personalInfo')}</h3>
          <label className="bv-staff-field">
            <span>
              {t('personnel:fullNameLabel')} <span className="bv-staff-required">{t('personnel:requiredMark')}</span>
            </span>
            <TextInput ref={nameRef} value={fields.name} placeholder={t('personnel:namePlaceholder')} onChange={(e) => set({ name: e.target.value })} />
          </label>
          <fieldset className="bv-staff-field">
            <legend>{t('personnel:role')}</legend>
            <div className="bv-staff-roles" role="radiogroup" aria-label={t('personnel:role')}>
              {ROLES.map((r) => (
                <button
                  key={r.role}
                  type="button"
                  role="radio"
                  aria-checked={fields.role === r.role}
                  className="bv-staff-role"
                  data-active={fields.role === r.role || undefined}
                  onClick={() => set({ role: r.role })}
                >
                  <strong>{t(r.label)}</strong>
                  <small>{t(r.hint)}</small>
                </button>
              ))}
            </div>
          </fieldset>
          <label className="bv-staff-field">
            <span>{t('personnel:phone')}</span>
            <small>{t('personnel:turkishPhone')}</small>
            <span className="bv-staff-phone">
              <span aria-hidden>{t('personnel:phonePrefix')}</span>
              <TextInput type="tel" inputMode="tel" value={fields.phone} placeholder={t('personnel:phonePlaceholder')} onChange={(e) => set({ phone: e.target.value })} />
            </span>
          </label>
          <h3 className="bv-staff-section">{t('personnel:wageInfo')}</h3>
          <label className="bv-staff-field">
            <span>{t('personnel:weeklyWageCash')}</span>
            <TextInput inputMode="decimal" value={fields.wage} onChange={(e) => set({ wage: e.target.value })} />
            {fine !== null && gram !== null ? (
              <small data-slot="wage-hint">{t('personnel:wageHint', { grams: formatNumber(fine, 3), rate: formatNumber(gram, 0) })}</small>
            ) : null}
          </label>
          <label className="bv-staff-field">
            <span>{t('glossary:notes')}</span>
            <TextArea value={fields.notes} placeholder={t('personnel:notePlaceholder')} onChange={(e) => set({ notes: e.target.value })} />
          </label>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={close}>
              {t('common:cancelAction')}
            </Button>
            <Button type="submit" disabled={!fields.name.trim() || wage < 0 || busy}>
              {t(editing ? 'common:update' : 'common:save')}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
