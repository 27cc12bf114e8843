import { ChevronDown, X } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { SearchableSelect } from '../../../components/SearchableSelect';
import { DateRangeBar } from '../../../components/DateRangeBar';
import { DecimalInput } from '../../../components/DecimalInput';
import type { SearchableOption } from '../../../components/searchableSelect';
import { accountTypeLabel } from '../../../domain/accounts';
import { calendarDateText, toDate } from '../../../domain/dates';
import type { Lookups } from '../../../domain/records';
import {
  type EmptyResultReason,
  type TransactionFilter,
  activeFilterCount,
  emptyResultLabel,
  finenessRangeOfBand,
  isFinenessRangeInverted,
  laborChoice,
  selectedKaratBand,
} from '../../../domain/transactionFilter';
import { isRetiredType } from '../../../domain/txTypes';
import { FINENESS_MAX, FINENESS_MIN, KARAT_BANDS, karatBandLabel, karatBandValueText } from '../../../domain/units';
import { Alert, AlertDescription } from '../../../ui/alert';
import { Badge } from '../../../ui/badge';
import { Button } from '../../../ui/button';
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from '../../../ui/collapsible';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../../ui/dropdown-menu';
import { Kbd } from '../../../ui/kbd';
import { SegmentedControl } from '../../../ui/segmented-control';
import { useListAccountsQuery } from '../../accounts';
import { localNoonOf } from '../hooks/useCompanyToday';
import { presetOfTypes, typePresets } from '../rules/listBehaviour';
import type { CalendarDate } from '../../../domain/calendarDate';

export interface KnownAccount {
  name: string;
  type: string;
}

export interface FilterBarProps {
  filter: TransactionFilter;
  locked: boolean;
  lookups: Lookups | undefined;
  today: CalendarDate;
  knownAccounts: ReadonlyMap<string, KnownAccount>;
  onKnowAccount: (id: string, account: KnownAccount) => void;
  typeLabel: (code: string) => string;
  emptyReason: EmptyResultReason | null;
  /** The advanced part starts open when the link's filter holds advanced filters. */
  advancedOpenAtStart: boolean;
  onEdit: (filter: TransactionFilter) => void;
  onApply: () => void;
  onClear: () => void;
  onDates: (from: string, to: string) => void;
  onAllTime: () => void;
}

/** The advanced part's count: the active groups less included accounts and included types. */
export function advancedCount(filter: TransactionFilter): number {
  return activeFilterCount(filter) - (filter.accounts.include.length > 0 ? 1 : 0) - (filter.types.include.length > 0 ? 1 : 0);
}

function Chip({ label, excluded, onRemove }: { label: string; excluded?: boolean; onRemove: () => void }) {
  const { t } = useTranslation();
  return (
    <span data-slot="filter-chip" data-excluded={excluded ? 'true' : 'false'} className="bv-tx-chip">
      <span className="bv-tx-chip-label">{label}</span>
      <button type="button" aria-label={t('common:removeFilter', { label })} onClick={onRemove}>
        <X aria-hidden />
      </button>
    </span>
  );
}

function Row({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="bv-tx-filter-row" role="group" aria-label={label}>
      <span className="bv-tx-filter-label">{label}</span>
      <div className="bv-tx-filter-values">{children}</div>
    </div>
  );
}

const without = (list: readonly string[], item: string) => list.filter((v) => v !== item);

/** The account add box: searches the service 300 ms after the last keystroke. */
function AccountBox({
  chosen,
  placeholder,
  label,
  onPick,
}: {
  chosen: readonly string[];
  placeholder: string;
  label: string;
  onPick: (id: string, account: KnownAccount) => void;
}) {
  const { t } = useTranslation();
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  useEffect(() => {
    const timer = setTimeout(() => setSearch(typed.trim()), 300);
    return () => clearTimeout(timer);
  }, [typed]);
  const found = useListAccountsQuery({ search: search || undefined, limit: 50, isArchived: false });
  const options: SearchableOption[] = (found.data ?? [])
    .filter((a) => !a.is_archived && !chosen.includes(a.id))
    .map((a) => ({ value: a.id, label: a.name, group: accountTypeLabel(a.type, { t, exists: () => true }) }));
  return (
    <span aria-label={label} className="bv-tx-add" data-slot="account-add">
      <SearchableSelect
        options={options}
        value={null}
        placeholder={placeholder}
        searchPlaceholder={t('transaction:searchAccountShort')}
        emptyText={t('transaction:accountNotFound')}
        onSearchChange={setTyped}
        onChange={(id) => {
          const a = found.data?.find((x) => x.id === id);
          if (id && a) onPick(id, { name: a.name, type: a.type });
        }}
      />
    </span>
  );
}

function TypeBox({ options, placeholder, label, onPick }: { options: SearchableOption[]; placeholder: string; label: string; onPick: (code: string) => void }) {
  const { t } = useTranslation();
  return (
    <span aria-label={label} className="bv-tx-add" data-slot="type-add">
      <SearchableSelect
        options={options}
        value={null}
        placeholder={placeholder}
        searchPlaceholder={t('transaction:searchType')}
        onChange={(code) => code && onPick(code)}
      />
    </span>
  );
}

const BOUNDS = ['min', 'max'] as const;
const MODES = ['include', 'exclude'] as const;
const LABOR_CHOICES = [
  ['all', 'common:all'],
  ['with', 'transaction:laborPresenceWith'],
  ['without', 'transaction:laborPresenceWithout'],
] as const;

type FinenessChoice = 'all' | 'custom' | (typeof KARAT_BANDS)[number]['key'];

function FinenessFilter({ filter, onEdit }: { filter: TransactionFilter; onEdit: (f: TransactionFilter) => void }) {
  const { t } = useTranslation();
  const range = filter.millesimal;
  const band = selectedKaratBand(range);
  const anySet = range.min !== null || range.max !== null;
  const [custom, setCustom] = useState(anySet && !band);
  const [focused, setFocused] = useState(false);
  const choice: FinenessChoice = band && !custom ? band.key : custom || anySet ? 'custom' : 'all';
  const inverted = isFinenessRangeInverted(range);
  const set = (min: number | null, max: number | null) => onEdit({ ...filter, millesimal: { min, max } });
  const clamp = (v: number | null) => (v === null ? null : Math.min(FINENESS_MAX, Math.max(FINENESS_MIN, v)));
  const options = [
    { value: 'all' as FinenessChoice, label: t('common:all') },
    ...KARAT_BANDS.map((b) => ({ value: b.key as FinenessChoice, label: karatBandLabel(b, t('glossary:fine')), detail: karatBandValueText(b) })),
    { value: 'custom' as FinenessChoice, label: t('common:custom') },
  ];
  const pick = (c: FinenessChoice) => {
    setCustom(c === 'custom');
    if (c === 'all') set(null, null);
    else if (c !== 'custom') {
      const b = KARAT_BANDS.find((x) => x.key === c)!;
      const r = finenessRangeOfBand(b);
      set(r.min, r.max);
    }
  };
  // The scale runs from 300 to 1020 ‰; the lit part is at least 1.2 % wide.
  const at = (v: number) => Math.min(100, Math.max(0, ((v - 300) / 720) * 100));
  const left = at(range.min ?? 300);
  const width = Math.max(1.2, at(range.max ?? 1020) - left);
  return (
    <div className="bv-tx-fineness" data-slot="fineness-filter">
      <SegmentedControl label={t('glossary:millesimal')} options={options} value={choice} onChange={pick} width="content" activation="manual" />
      {choice === 'custom' && (
        <div className="bv-tx-fineness-custom">
          {BOUNDS.map((side) => (
            <label key={side} className="bv-tx-fineness-field">
              <span>{t(side === 'min' ? 'transaction:millesimalLowerBound' : 'transaction:millesimalUpperBound')}</span>
              <DecimalInput
                value={range[side]}
                decimals={2}
                grouping={false}
                alwaysShowDecimals={false}
                placeholder={t('transaction:millesimalUnbounded')}
                aria-invalid={side === 'max' && inverted}
                isAllowed={(v) => v === null || v <= FINENESS_MAX}
                onFocus={() => setFocused(true)}
                onBlur={() => {
                  setFocused(false);
                  const v = clamp(range[side]);
                  if (v !== range[side]) set(side === 'min' ? v : range.min, side === 'max' ? v : range.max);
                }}
                onValueChange={(v) => set(side === 'min' ? v : range.min, side === 'max' ? v : range.max)}
              />
            </label>
          ))}
          <div className="bv-tx-fineness-scale" aria-hidden>
            {KARAT_BANDS.map((b) => (
              <span key={b.key} className="bv-tx-fineness-mark" style={{ left: `${at(b.min)}%` }} />
            ))}
            {anySet && !inverted && <span className="bv-tx-fineness-lit" style={{ left: `${left}%`, width: `${width}%` }} />}
          </div>
          {inverted && !focused && (
            <p role="alert" className="bv-tx-invalid">
              {t('transaction:millesimalRangeInverted')}
            </p>
          )}
        </div>
      )}
    </div>
  );
}

/** The filter panel of the list: dates, accounts and types, the advanced part, clear and apply. */
export function FilterBar(props: FilterBarProps) {
  const { t, i18n } = useTranslation();
  const { filter, locked, lookups, knownAccounts, typeLabel, onEdit } = props;
  const [advancedOpen, setAdvancedOpen] = useState(props.advancedOpenAtStart);
  useEffect(() => setAdvancedOpen(props.advancedOpenAtStart), [props.advancedOpenAtStart]);

  const offered = useMemo(
    () => (lookups?.transaction_types ?? []).filter((ty) => ty.is_active !== false && !isRetiredType(ty.code)).map((ty) => ty),
    [lookups],
  );
  const presets = useMemo(() => typePresets(offered.map((o) => o.code)), [offered]);
  const chosenTypes = [...filter.types.include, ...filter.types.exclude];
  const typeOptions: SearchableOption[] = offered
    .filter((ty) => !chosenTypes.includes(ty.code))
    .map((ty) => ({ value: ty.code, label: typeLabel(ty.code), group: i18n.exists(`txTypes:${ty.category}`) ? t(`txTypes:${ty.category}`) : ty.category }));
  const preset = presetOfTypes(filter.types.include, presets);
  const chosenAccounts = [...filter.accounts.include, ...filter.accounts.exclude];
  const accountName = (id: string) => knownAccounts.get(id)?.name ?? '—';
  const edit = (patch: Partial<TransactionFilter>) => onEdit({ ...filter, ...patch });
  const inverted = isFinenessRangeInverted(filter.millesimal);
  const count = advancedCount(filter);
  const accountTypeOptions: SearchableOption[] = (lookups?.account_types ?? [])
    .filter((a) => !filter.accountTypes.codes.includes(a.code))
    .map((a) => ({ value: a.code, label: accountTypeLabel(a.code, { t, exists: () => true }) }));
  const from = toDate(filter.fromDate) ?? undefined;
  const to = toDate(filter.toDate) ?? undefined;

  return (
    <section data-slot="transaction-filters" className="bv-tx-filters">
      <Row label={t('glossary:date')}>
        <DateRangeBar
          value={from ? { from, to } : undefined}
          now={localNoonOf(props.today)}
          onChange={(r) => r?.from && props.onDates(calendarDateText(r.from), calendarDateText(r.to ?? r.from))}
          allTime={{ label: t('transaction:allTime'), on: filter.allTime, onChange: (on) => (on ? props.onAllTime() : undefined) }}
        />
      </Row>
      {!locked && (
        <Row label={t('transaction:includedAccounts')}>
          {filter.accounts.include.map((id) => (
            <Chip key={id} label={accountName(id)} onRemove={() => edit({ accounts: { ...filter.accounts, include: without(filter.accounts.include, id) } })} />
          ))}
          <AccountBox
            chosen={chosenAccounts}
            placeholder={t('transaction:pickAccount')}
            label={t('transaction:addAccountFilter')}
            onPick={(id, a) => {
              props.onKnowAccount(id, a);
              edit({ accounts: { ...filter.accounts, include: [...filter.accounts.include, id] } });
            }}
          />
        </Row>
      )}
      <Row label={t('glossary:transactionType')}>
        {preset ? (
          <Chip label={t(preset.label)} onRemove={() => edit({ types: { ...filter.types, include: [] } })} />
        ) : (
          filter.types.include.map((code) => (
            <Chip key={code} label={typeLabel(code)} onRemove={() => edit({ types: { ...filter.types, include: without(filter.types.include, code) } })} />
          ))
        )}
        <TypeBox
          options={typeOptions}
          placeholder={t('transaction:pickType')}
          label={t('transaction:addTypeFilter')}
          onPick={(code) => edit({ types: { ...filter.types, include: [...filter.types.include, code] } })}
        />
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="outline" size="sm" data-slot="type-presets">
              {t('transaction:typePresets')}
              <ChevronDown aria-hidden />
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="start">
            {presets.map((p) => (
              <DropdownMenuItem
                key={p.id}
                onSelect={() => edit({ types: { ...filter.types, include: [...new Set([...filter.types.include, ...p.codes])] } })}
              >
                {t(p.label)} <Badge variant="secondary">{p.codes.length}</Badge>
              </DropdownMenuItem>
            ))}
          </DropdownMenuContent>
        </DropdownMenu>
      </Row>
      <Collapsible open={advancedOpen} onOpenChange={setAdvancedOpen}>
        <CollapsibleTrigger asChild>
          <Button variant="ghost" size="sm" data-slot="advanced-toggle" aria-expanded={advancedOpen}>
            {t('transaction:advancedSearch')}
            {count > 0 && (
              <Badge data-slot="advanced-count" aria-label={t('transaction:activeFilterCount', { count })}>
                {count}
              </Badge>
            )}
            <ChevronDown aria-hidden />
          </Button>
        </CollapsibleTrigger>
        <CollapsibleContent data-slot="advanced-filters" className="bv-tx-advanced">
          <fieldset className="bv-tx-group">
            <legend>{t('transaction:filterGroupIdentity')}</legend>
            {!locked && (
              <Row label={t('transaction:excludedAccounts')}>
                {filter.accounts.exclude.map((id) => (
                  <Chip key={id} excluded label={accountName(id)} onRemove={() => edit({ accounts: { ...filter.accounts, exclude: without(filter.accounts.exclude, id) } })} />
                ))}
                <AccountBox
                  chosen={chosenAccounts}
                  placeholder={t('transaction:pickAccount')}
                  label={t('transaction:addExcludedAccount')}
                  onPick={(id, a) => {
                    props.onKnowAccount(id, a);
                    edit({ accounts: { ...filter.accounts, exclude: [...filter.accounts.exclude, id] } });
                  }}
                />
              </Row>
            )}
            <Row label={t('transaction:excludedTypes')}>
              {filter.types.exclude.map((code) => (
                <Chip key={code} excluded label={typeLabel(code)} onRemove={() => edit({ types: { ...filter.types, exclude: without(filter.types.exclude, code) } })} />
              ))}
              <TypeBox
                options={typeOptions}
                placeholder={t('transaction:pickType')}
                label={t('transaction:addExcludedType')}
                onPick={(code) => edit({ types: { ...filter.types, exclude: [...filter.types.exclude, code] } })}
              />
            </Row>
            <Row label={t('glossary:accountType')}>
              {filter.accountTypes.codes.map((code) => (
                <Chip
                  key={code}
                  excluded={filter.accountTypes.mode === 'exclude'}
                  label={accountTypeLabel(code, { t, exists: () => true })}
                  onRemove={() => edit({ accountTypes: { ...filter.accountTypes, codes: without(filter.accountTypes.codes, code) } })}
                />
              ))}
              <span aria-label={t('transaction:addAccountTypeFilter')} className="bv-tx-add">
                <SearchableSelect
                  options={accountTypeOptions}
                  value={null}
                  placeholder={t('transaction:pickAccountType')}
                  searchPlaceholder={t('common:search')}
                  onChange={(code) => code && edit({ accountTypes: { ...filter.accountTypes, codes: [...filter.accountTypes.codes, code] } })}
                />
              </span>
              <SegmentedControl
                label={t('glossary:accountType')}
                options={MODES.map((m) => ({ value: m, label: t(m === 'include' ? 'transaction:filterModeInclude' : 'transaction:filterModeExclude') }))}
                value={filter.accountTypes.mode}
                onChange={(mode) => edit({ accountTypes: { ...filter.accountTypes, mode } })}
                width="content"
                activation="manual"
              />
            </Row>
          </fieldset>
          <fieldset className="bv-tx-group">
            <legend>{t('transaction:filterGroupLine')}</legend>
            <Row label={t('glossary:millesimal')}>
              <FinenessFilter filter={filter} onEdit={onEdit} />
            </Row>
            <Row label={t('glossary:labor')}>
              <SegmentedControl
                label={t('glossary:labor')}
                options={LABOR_CHOICES.map(([value, key]) => ({ value, label: t(key) }))}
                value={laborChoice(filter)}
                onChange={(c) => edit({ hasLabor: c === 'with', withoutLabor: c === 'without' })}
                width="content"
                activation="manual"
              />
            </Row>
          </fieldset>
        </CollapsibleContent>
      </Collapsible>
      {props.emptyReason && (
        <Alert data-slot="empty-result-warning">
          <AlertDescription>{t(emptyResultLabel(props.emptyReason).key)}</AlertDescription>
        </Alert>
      )}
      <div className="bv-tx-filter-actions">
        <Button variant="outline" onClick={props.onClear}>
          {t('reports:clear')}
        </Button>
        <Button onClick={props.onApply} disabled={inverted} data-slot="apply-filters">
          {t('reports:list')}
          <Kbd>↵</Kbd>
        </Button>
      </div>
    </section>
  );
}
