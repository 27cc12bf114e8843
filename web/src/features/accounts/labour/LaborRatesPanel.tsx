import './labour.css';
import { Pencil, Trash2 } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { useTranslation } from 'react-i18next';
import { error_message } from '../../../api/errors';
import type { Id, LaborRate, LaborRateBody } from '../../../domain/records';
import { isLaborRateExists } from '../../../domain/serviceErrors';
import { karatBandLabel, karatBandOf } from '../../../domain/units';
import { Button } from '../../../ui/button';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { TextInput } from '../../../ui/input';
import { InputGroup, InputGroupAddon, InputGroupControl } from '../../../ui/input-group';
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from '../../../ui/sheet';
import { Skeleton } from '../../../ui/skeleton';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { useCreateLaborRateMutation, useDeleteLaborRateMutation, useListLaborRatesQuery, useUpdateLaborRateMutation } from '../api';
import {
  EMPTY_RATE_FORM,
  checkLaborRateForm,
  groupLaborRates,
  laborRateText,
  millesimalText,
  rateFormOf,
  sameDefinition,
  sortLaborRates,
  toggledKind,
  type LaborRateFormText,
} from './laborRateRules';

type Field = 'productName' | 'millesimal' | 'laborRate';
type Refs = Record<Field, RefObject<HTMLInputElement | null>>;

function useFieldRefs(): Refs {
  return { productName: useRef<HTMLInputElement>(null), millesimal: useRef<HTMLInputElement>(null), laborRate: useRef<HTMLInputElement>(null) };
}

const texts = (p: LaborRateBody) => ({ product: p.product_name, millesimal: millesimalText(p.millesimal), rate: laborRateText({ laborType: p.labor_type, laborRate: p.labor_rate }) });

const KINDS = [
  ['mm', 'accounts:laborRateTypeMillesimal'],
  ['cm', 'accounts:laborRateTypeCm'],
] as const;
const UNITS = { mm: '‰', cm: 'cm' } as const;

function KindSwitch({ value, onChange }: { value: 'mm' | 'cm'; onChange: (kind: 'mm' | 'cm') => void }) {
  const { t } = useTranslation();
  const keys = (e: KeyboardEvent) => {
    if (['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'].includes(e.key)) {
      e.preventDefault();
      onChange(toggledKind(value));
    }
  };
  return (
    <div role="radiogroup" aria-label={t('accounts:laborRateTypeLabel')} className="bv-labor-kind" onKeyDown={keys}>
      {KINDS.map(([kind, key]) => (
        <Button
          key={kind}
          type="button"
          size="sm"
          role="radio"
          aria-checked={value === kind}
          tabIndex={value === kind ? 0 : -1}
          variant={value === kind ? 'default' : 'outline'}
          onClick={() => onChange(kind)}
        >
          {t(key)}
        </Button>
      ))}
    </div>
  );
}

/** The fields of a definition; the product is fixed while a row is edited. */
function RateFields({ form, set, refs, productFixed, products }: {
  form: LaborRateFormText;
  set: (change: Partial<LaborRateFormText>) => void;
  refs: Refs;
  productFixed: boolean;
  products?: string[];
}) {
  const { t } = useTranslation();
  const enterTo = (next: Field, select = false) => (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    refs[next].current?.focus();
    if (select) refs[next].current?.select();
  };
  return (
    <div className="bv-labor-fields">
      {productFixed ? (
        <span className="bv-labor-product" title={t('accounts:laborRateProductLocked')}>
          {form.productName}
        </span>
      ) : (
        <div className="bv-labor-product-box">
          <TextInput
            ref={refs.productName}
            aria-label={t('accounts:laborRateColumnProduct')}
            placeholder={t('accounts:laborRateColumnProduct')}
            value={form.productName}
            onChange={(e) => set({ productName: e.target.value })}
            onKeyDown={enterTo('millesimal')}
          />
          {products && products.length > 0 && (
            <div className="bv-labor-chips">
              {products.map((p) => (
                <button key={p} type="button" className="bv-labor-chip" onClick={() => (set({ productName: p }), refs.millesimal.current?.focus())}>
                  {p}
                </button>
              ))}
            </div>
          )}
        </div>
      )}
      <TextInput
        ref={refs.millesimal}
        aria-label={t('accounts:laborRateColumnMillesimal')}
        inputMode="decimal"
        placeholder="916"
        value={form.millesimal}
        onChange={(e) => set({ millesimal: e.target.value })}
        onKeyDown={enterTo('laborRate', true)}
        className="bv-labor-millesimal"
      />
      <KindSwitch value={form.laborType} onChange={(laborType) => set({ laborType })} />
      <InputGroup className="bv-labor-rate">
        <InputGroupControl
          ref={refs.laborRate}
          aria-label={t('accounts:laborRateColumnLabor')}
          inputMode="numeric"
          placeholder="0"
          value={form.laborRate}
          onChange={(e) => set({ laborRate: e.target.value })}
        />
        <InputGroupAddon align="inline-end">{UNITS[form.laborType]}</InputGroupAddon>
      </InputGroup>
    </div>
  );
}

function EditRow({ accountId, rate, rates, onDone }: { accountId: Id; rate: LaborRate; rates: LaborRate[]; onDone: () => void }) {
  const { t } = useTranslation();
  const [form, setForm] = useState(() => rateFormOf(rate));
  const [error, setError] = useState<string | null>(null);
  const refs = useFieldRefs();
  const [update, { isLoading }] = useUpdateLaborRateMutation();
  useEffect(() => refs.millesimal.current?.focus(), [refs.millesimal]);
  const save = async () => {
    const check = checkLaborRateForm(form);
    if (!check.ok) {
      setError(t(check.message));
      refs[check.field].current?.focus();
      return;
    }
    try {
      await update({ accountId, rateId: rate.id, body: check.payload }).unwrap();
      show_toast('success', t('accounts:laborRateUpdated', texts(check.payload)));
      onDone();
    } catch (e) {
      const other = sameDefinition(rates, check.payload.product_name, check.payload.millesimal);
      if (isLaborRateExists(e) || (other && other.id !== rate.id)) setError(t('accounts:laborRateExists', texts(check.payload)));
      else show_error_toast(e, error_message(e, t('accounts:laborRateSaveFailed')));
    }
  };
  return (
    <li data-slot="labor-rate-row" data-editing="" className="bv-labor-row bv-labor-edit">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <RateFields form={form} set={(c) => setForm((f) => ({ ...f, ...c }))} refs={refs} productFixed />
        {error && (
          <p role="alert" className="bv-labor-error">
            {error}
          </p>
        )}
        <div className="bv-labor-actions">
          <Button type="submit" size="sm" disabled={isLoading}>
            {t('common:save')}
          </Button>
          <Button type="button" size="sm" variant="outline" onClick={onDone}>
            {t('common:cancel')}
          </Button>
        </div>
      </form>
    </li>
  );
}

function NewRate({ accountId, rates, products, onAdded, onConflict }: {
  accountId: Id;
  rates: LaborRate[];
  products: string[];
  onAdded: (id: Id) => void;
  onConflict: (existing: LaborRate | null) => void;
}) {
  const { t } = useTranslation();
  const [form, setForm] = useState<LaborRateFormText>(EMPTY_RATE_FORM);
  const [error, setError] = useState<string | null>(null);
  const refs = useFieldRefs();
  const [create, { isLoading }] = useCreateLaborRateMutation();
  const add = async () => {
    const check = checkLaborRateForm(form);
    if (!check.ok) {
      setError(t(check.message));
      refs[check.field].current?.focus();
      return;
    }
    setError(null);
    try {
      const made = await create({ accountId, body: check.payload }).unwrap();
      show_toast('success', t('accounts:laborRateAdded', texts(check.payload)));
      setForm(EMPTY_RATE_FORM);
      onAdded(made.id);
      refs.productName.current?.focus();
    } catch (e) {
      if (isLaborRateExists(e)) {
        setError(t('accounts:laborRateExists', texts(check.payload)));
        onConflict(sameDefinition(rates, check.payload.product_name, check.payload.millesimal));
      } else show_error_toast(e, error_message(e, t('accounts:laborRateSaveFailed')));
    }
  };
  return (
    <form
      data-slot="labor-rate-new"
      className="bv-labor-new"
      onSubmit={(e) => {
        e.preventDefault();
        void add();
      }}
    >
      <h4>{t('accounts:laborRateNew')}</h4>
      <RateFields form={form} set={(c) => setForm((f) => ({ ...f, ...c }))} refs={refs} productFixed={false} products={products} />
      {error ? (
        <p role="alert" className="bv-labor-error">
          {error}
        </p>
      ) : (
        form.laborType === 'cm' && <p className="bv-muted">{t('accounts:laborRateCmHint')}</p>
      )}
      <Button type="submit" size="sm" disabled={isLoading}>
        {t('accounts:add')}
      </Button>
    </form>
  );
}

export interface LaborRatesPanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  accountId: Id;
  accountName: string;
}

/** The account's labour-rate definitions: a form for a new one and the list, editable a row at a time. */
export function LaborRatesPanel({ open, onOpenChange, accountId, accountName }: LaborRatesPanelProps) {
  const { t } = useTranslation();
  const list = useListLaborRatesQuery(accountId, { skip: !open });
  const [editing, setEditing] = useState<Id | null>(null);
  const [deleting, setDeleting] = useState<LaborRate | null>(null);
  const [flash, setFlash] = useState<Id | null>(null);
  const [remove, removal] = useDeleteLaborRateMutation();
  const rates = sortLaborRates(list.data ?? []);
  const groups = groupLaborRates(rates);
  const products = groups.map((g) => g.product);

  // Closing drops the edit and any delete waiting for its answer.
  const change = (next: boolean) => {
    if (!next) {
      setEditing(null);
      setDeleting(null);
    }
    onOpenChange(next);
  };
  useEffect(() => {
    if (!flash) return;
    const timer = setTimeout(() => setFlash(null), 1600);
    return () => clearTimeout(timer);
  }, [flash]);

  const confirmDelete = async () => {
    if (!deleting) return;
    try {
      await remove({ accountId, rateId: deleting.id }).unwrap();
      show_toast('success', t('accounts:laborRateDeleted', { product: deleting.productName, millesimal: millesimalText(deleting.millesimal) }));
      if (editing === deleting.id) setEditing(null);
      setDeleting(null);
    } catch (e) {
      show_error_toast(e, t('accounts:laborRateDeleteFailed'));
    }
  };

  let body;
  if (list.isLoading) {
    body = [0, 1, 2].map((i) => <Skeleton key={i} className="bv-labor-skeleton" />);
  } else if (list.isError) {
    body = (
      <p role="alert">
        {t('accounts:laborRatesLoadFailed')}{' '}
        <Button type="button" size="sm" variant="link" onClick={() => void list.refetch()}>
          {t('common:retry')}
        </Button>
      </p>
    );
  } else if (rates.length === 0) {
    body = <p className="bv-muted">{t('accounts:laborRatesEmpty')}</p>;
  } else {
    body = (
      <>
        <div className="bv-labor-heads">
          <span>{t('accounts:laborRateColumnMillesimal')}</span>
          <span>{t('accounts:laborRateColumnLabor')}</span>
        </div>
        {groups.map((g) => (
          <section key={g.product} data-slot="labor-rate-group" className="bv-labor-group">
            <h5>
              {g.product} <span className="bv-muted">{g.rates.length}</span>
            </h5>
            <ul>
              {g.rates.map((r) => {
                if (editing === r.id) return <EditRow key={r.id} accountId={accountId} rate={r} rates={rates} onDone={() => setEditing(null)} />;
                const band = karatBandOf(r.millesimal);
                return (
                  <li key={r.id} data-slot="labor-rate-row" data-flash={flash === r.id ? '' : undefined} className="bv-labor-row" tabIndex={-1}>
                    <span data-slot="labor-rate-millesimal">{millesimalText(r.millesimal)}</span>
                    <span className="bv-muted">{band ? karatBandLabel(band, t('glossary:fineGold')) : ''}</span>
                    <span data-slot="labor-rate-text">{laborRateText(r)}</span>
                    <span className="bv-labor-row-actions">
                      <Button type="button" size="icon-sm" variant="ghost" aria-label={t('accounts:laborRateEdit')} onClick={() => setEditing(r.id)}>
                        <Pencil aria-hidden />
                      </Button>
                      <Button type="button" size="icon-sm" variant="ghost" aria-label={t('accounts:laborRateDeleteTitle')} onClick={() => setDeleting(r)}>
                        <Trash2 aria-hidden />
                      </Button>
                    </span>
                  </li>
                );
              })}
            </ul>
          </section>
        ))}
      </>
    );
  }

  return (
    <Sheet open={open} onOpenChange={change}>
      <SheetContent data-sheet="labor-rates" className="bv-labor-panel">
        <SheetHeader>
          <SheetTitle>{t('accounts:laborRatesTitle')}</SheetTitle>
          <SheetDescription>{t('accounts:laborRatesDescription')}</SheetDescription>
        </SheetHeader>
        <NewRate
          accountId={accountId}
          rates={rates}
          products={products}
          onAdded={setFlash}
          onConflict={(existing) => {
            if (existing) setEditing(existing.id);
          }}
        />
        <div className="bv-labor-count">
          <strong>{t('accounts:laborRatesCount', { count: rates.length })}</strong> <span className="bv-muted">{t('accounts:laborRateSortHint')}</span>
        </div>
        <div data-slot="labor-rate-list">{body}</div>
        <ConfirmDialog
          open={deleting !== null}
          onOpenChange={(next) => (next ? undefined : setDeleting(null))}
          title={t('accounts:laborRateDeleteTitle')}
          description={
            deleting
              ? t('accounts:laborRateDeleteBody', {
                  product: deleting.productName,
                  millesimal: millesimalText(deleting.millesimal),
                  rate: laborRateText(deleting),
                  account: accountName,
                })
              : undefined
          }
          confirmLabel={t('common:delete')}
          destructive
          busy={removal.isLoading}
          onConfirm={() => void confirmDelete()}
        />
      </SheetContent>
    </Sheet>
  );
}
