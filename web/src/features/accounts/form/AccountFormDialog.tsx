import './accountForm.css';
import { ChevronDown } from 'lucide-react';
import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { DecimalInput } from '../../../components/DecimalInput';
import { ACCOUNT_TYPES, accountTypeLabel } from '../../../domain/accounts';
import type { Account } from '../../../domain/records';
import { IS_ONLINE } from '../../../edition';
import { Button } from '../../../ui/button';
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from '../../../ui/collapsible';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../../ui/dialog';
import { TextInput } from '../../../ui/input';
import { InputGroup, InputGroupAddon, InputGroupControl } from '../../../ui/input-group';
import { NativeSelect, NativeSelectOption } from '../../../ui/native-select';
import { Switch } from '../../../ui/switch';
import { TextArea } from '../../../ui/textarea';
import { useGetLegacyTradeQuery } from '../api';
import {
  PHONE_MAX_CHARS,
  canSave,
  formatPhone,
  initialValues,
  keepsPriorPeriod,
  nameAfterPick,
  readPriorFigure,
  selectableAccountTypes,
  showsRiskSection,
  withType,
  type AccountFormValues,
  type PriorPeriodText,
} from './accountFormRules';
import { CompanyLinkPicker } from './CompanyLinkPicker';
import { useAccountFormSave } from './useAccountFormSave';

export interface AccountFormDialogProps {
  /** The account to edit; without one the dialog creates an account. */
  account?: Account | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Called with the saved account once the dialog closes after a save. */
  onSaved?: (account: Account) => void;
}

function Field({ label, hint, children, id }: { label: string; hint?: string; children: ReactNode; id: string }) {
  return (
    <div className="bv-account-field">
      <label htmlFor={id}>{label}</label>
      {children}
      {hint && <span className="bv-muted">{hint}</span>}
    </div>
  );
}

/** A figure field of the prior period, kept as the typed text. */
function PriorFigure({ id, value, onChange, decimals, currency, placeholder, disabled }: {
  id: string;
  value: string;
  onChange: (text: string) => void;
  decimals: number;
  currency?: string;
  placeholder: string;
  disabled: boolean;
}) {
  return (
    <DecimalInput
      id={id}
      value={value.trim() === '' ? null : readPriorFigure(value)}
      onValueChange={(n) => onChange(n === null ? '' : String(n).replace('.', ','))}
      decimals={decimals}
      alwaysShowDecimals={decimals > 0}
      currency={currency}
      placeholder={placeholder}
      disabled={disabled}
    />
  );
}

function AccountForm({ account, legacyOpen, initial, onDone, onCancel }: {
  account: Account | null;
  legacyOpen: boolean;
  initial: AccountFormValues;
  onDone: (saved: Account) => void;
  onCancel: () => void;
}) {
  const { t } = useTranslation();
  const creating = !account;
  const ids = useId();
  const id = (name: string) => `${ids}-${name}`;
  const [values, setValues] = useState(initial);
  const [switchTouched, setSwitchTouched] = useState(false);
  const [priorOpen, setPriorOpen] = useState(legacyOpen);
  const { save, saving } = useAccountFormSave();
  const set = (change: Partial<AccountFormValues>) => setValues((v) => ({ ...v, ...change }));
  const setPrior = (change: Partial<PriorPeriodText>) => setValues((v) => ({ ...v, prior: { ...v.prior, ...change } }));

  const types = selectableAccountTypes(ACCOUNT_TYPES);
  // An account of a type the dialog does not offer (a branch) keeps it.
  if (!types.includes(values.type)) types.unshift(values.type);
  const translator = { t, exists: () => true };

  const submit = async () => {
    if (!canSave(values, saving)) return;
    const saved = await save(account, values);
    if (saved) onDone(saved);
  };

  return (
    <form
      data-slot="account-form"
      className="bv-account-form"
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <section data-section="basic">
        <h3>{t('accounts:basicInfo')}</h3>
        <Field id={id('name')} label={t('accounts:nameLabel')}>
          <TextInput
            id={id('name')}
            value={values.name}
            autoFocus
            placeholder={t('accounts:nameExamplePlaceholder')}
            disabled={saving}
            onChange={(e) => set({ name: e.target.value })}
          />
        </Field>
        {IS_ONLINE && (
          <div className="bv-account-field" role="group" aria-label={t('accounts:linkedBusiness')}>
            <span>{t('accounts:linkedBusiness')}</span>
            <CompanyLinkPicker
              linkedId={values.linkedPartnerCompanyId}
              currentName={values.name}
              disabled={saving}
              onChange={(linked) => set({ linkedPartnerCompanyId: linked })}
              onUseRealName={(name) => set({ name })}
              onPicked={(c) => setValues((v) => ({ ...v, name: nameAfterPick(v.name, c.name, creating) }))}
            />
          </div>
        )}
        <Field id={id('type')} label={t('accounts:typeRequired')}>
          <NativeSelect
            id={id('type')}
            value={values.type}
            disabled={saving}
            onChange={(e) => setValues((v) => withType(v, e.target.value, creating, switchTouched))}
          >
            {types.map((code) => (
              <NativeSelectOption key={code} value={code}>
                {accountTypeLabel(code, translator)}
              </NativeSelectOption>
            ))}
          </NativeSelect>
        </Field>
        <label className="bv-account-switch">
          <Switch
            data-field="notifications"
            checked={!values.notificationsMuted}
            disabled={saving}
            onCheckedChange={(on) => {
              setSwitchTouched(true);
              set({ notificationsMuted: !on });
            }}
          />
          <span>
            {t('glossary:notifications')}
            <span className="bv-muted">{t(values.notificationsMuted ? 'accounts:notificationsOffHint' : 'accounts:notificationsOnHint')}</span>
          </span>
        </label>
      </section>

      {showsRiskSection(creating, values.type) && (
        <section data-section="risk">
          <h3>{t('accounts:riskSettings')}</h3>
          <Field id={id('term')} label={t('accounts:riskTermLabel')} hint={t('accounts:riskTermHint')}>
            <TextInput
              id={id('term')}
              type="number"
              min={0}
              max={365}
              step={1}
              inputMode="numeric"
              value={values.riskTerm}
              placeholder={t('accounts:riskTermPlaceholder')}
              disabled={saving}
              onChange={(e) => set({ riskTerm: e.target.value })}
            />
          </Field>
          <label className="bv-account-switch">
            <Switch data-field="risk-exempt" checked={values.riskExempt} disabled={saving} onCheckedChange={(on) => set({ riskExempt: on })} />
            <span>
              {t('accounts:riskExemptLabel')}
              <span className="bv-muted">{t('accounts:riskExemptHint')}</span>
            </span>
          </label>
        </section>
      )}

      <section data-section="contact">
        <h3>{t('accounts:contactInfo')}</h3>
        <Field id={id('phone')} label={t('accounts:phoneRequired')}>
          <InputGroup>
            <InputGroupAddon align="inline-start">+90</InputGroupAddon>
            <InputGroupControl
              id={id('phone')}
              type="tel"
              inputMode="tel"
              autoComplete="tel-national"
              maxLength={PHONE_MAX_CHARS}
              placeholder="555 000 00 00"
              value={values.phone}
              disabled={saving}
              onChange={(e) => set({ phone: formatPhone(e.target.value) })}
            />
          </InputGroup>
        </Field>
        <div className="bv-account-row">
          <Field id={id('region')} label={t('accounts:areaCode')}>
            <TextInput id={id('region')} value={values.regionCode} placeholder={t('accounts:areaExample')} disabled={saving} onChange={(e) => set({ regionCode: e.target.value })} />
          </Field>
          <Field id={id('code')} label={t('accounts:customCode')}>
            <TextInput id={id('code')} value={values.code} placeholder={t('accounts:codeExample')} disabled={saving} onChange={(e) => set({ code: e.target.value })} />
          </Field>
        </div>
      </section>

      <section data-section="address">
        <Field id={id('address')} label={t('accounts:addressInfo')}>
          <TextArea id={id('address')} rows={2} value={values.address} placeholder={t('accounts:addressPlaceholder')} disabled={saving} onChange={(e) => set({ address: e.target.value })} />
        </Field>
      </section>

      <section data-section="notes">
        <Field id={id('notes')} label={t('glossary:notes')}>
          <TextArea id={id('notes')} rows={2} value={values.notes} placeholder={t('accounts:optionalNoteAscii')} disabled={saving} onChange={(e) => set({ notes: e.target.value })} />
        </Field>
      </section>

      {keepsPriorPeriod(values.type) && (
        <Collapsible open={priorOpen} onOpenChange={setPriorOpen} asChild>
          <section data-section="prior-period">
            <CollapsibleTrigger asChild>
              <button type="button" className="bv-account-collapse">
                <span>{t('accounts:priorPeriodOptional')}</span>
                <ChevronDown aria-hidden data-open={priorOpen ? '' : undefined} />
              </button>
            </CollapsibleTrigger>
            <CollapsibleContent className="bv-account-prior">
              <p className="bv-muted">{t('accounts:priorPeriodHint')}</p>
              <div className="bv-account-row">
                <Field id={id('prevLaborGrams')} label={t('accounts:prevLaborGrams')}>
                  <PriorFigure id={id('prevLaborGrams')} value={values.prior.laborGrams} onChange={(v) => setPrior({ laborGrams: v })} decimals={2} currency="GRAM" placeholder="0,00" disabled={saving} />
                </Field>
                <Field id={id('prevLaborCash')} label={t('accounts:prevLaborCash')}>
                  <PriorFigure id={id('prevLaborCash')} value={values.prior.laborCash} onChange={(v) => setPrior({ laborCash: v })} decimals={2} currency="TRY" placeholder="0,00" disabled={saving} />
                </Field>
              </div>
              <div className="bv-account-row">
                <Field id={id('prevVolumeGrams')} label={t('accounts:prevVolumeGrams')}>
                  <PriorFigure id={id('prevVolumeGrams')} value={values.prior.volumeGrams} onChange={(v) => setPrior({ volumeGrams: v })} decimals={2} currency="GRAM" placeholder="0,00" disabled={saving} />
                </Field>
                <Field id={id('prevVolumeCash')} label={t('accounts:prevVolumeCash')}>
                  <PriorFigure id={id('prevVolumeCash')} value={values.prior.volumeCash} onChange={(v) => setPrior({ volumeCash: v })} decimals={2} currency="TRY" placeholder="0,00" disabled={saving} />
                </Field>
              </div>
              <div className="bv-account-row">
                <Field id={id('prevTxCount')} label={t('accounts:prevTxCount')}>
                  <PriorFigure id={id('prevTxCount')} value={values.prior.txCount} onChange={(v) => setPrior({ txCount: v })} decimals={0} placeholder="0" disabled={saving} />
                </Field>
                <Field id={id('carryOverDate')} label={t('accounts:carryOverDate')}>
                  <TextInput id={id('carryOverDate')} type="date" value={values.prior.asOfDate} disabled={saving} onChange={(e) => setPrior({ asOfDate: e.target.value })} />
                </Field>
              </div>
              <Field id={id('priorNote')} label={t('accounts:note')}>
                <TextInput id={id('priorNote')} value={values.prior.note} placeholder={t('accounts:carryOverExample2024')} disabled={saving} onChange={(e) => setPrior({ note: e.target.value })} />
              </Field>
            </CollapsibleContent>
          </section>
        </Collapsible>
      )}

      <DialogFooter>
        <Button type="button" variant="outline" onClick={onCancel}>
          {t('common:cancelAction')}
        </Button>
        <Button type="submit" data-slot="account-form-save" disabled={!canSave(values, saving)}>
          {saving ? t('settings:saving') : creating ? t('accounts:add') : t('common:update')}
        </Button>
      </DialogFooter>
    </form>
  );
}

/** Creates an account, or edits the one given; each opening starts from the account's stored values. */
export function AccountFormDialog({ account, open, onOpenChange, onSaved }: AccountFormDialogProps) {
  const { t } = useTranslation();
  const creating = !account;
  const legacy = useGetLegacyTradeQuery(account?.id ?? '', { skip: !open || !account, refetchOnMountOrArgChange: true });
  // A fresh form for every opening: nothing typed survives a close.
  const openings = useRef(0);
  const [opening, setOpening] = useState(0);
  useEffect(() => {
    if (open) setOpening(++openings.current);
  }, [open]);
  const ready = creating || legacy.isError || (!legacy.isUninitialized && !legacy.isFetching);
  const record = creating || legacy.isError ? null : (legacy.data ?? null);

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent data-dialog="account-form" className="bv-account-dialog" aria-busy={!ready}>
        <DialogHeader>
          <DialogTitle>{creating ? t('dashboard:addAccount') : t('accounts:editAccountTitle')}</DialogTitle>
          <DialogDescription>{creating ? t('accounts:createQuickly') : t('accounts:updateAccountHint')}</DialogDescription>
        </DialogHeader>
        {ready && (
          <AccountForm
            key={`${opening}-${account?.id ?? 'new'}`}
            account={account ?? null}
            legacyOpen={record !== null}
            initial={initialValues(account, record)}
            onCancel={() => onOpenChange(false)}
            onDone={(saved) => {
              onOpenChange(false);
              onSaved?.(saved);
            }}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}
