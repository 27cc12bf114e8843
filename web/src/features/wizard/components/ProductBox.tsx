import { Plus } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type ComponentProps } from 'react';
import { useTranslation } from 'react-i18next';
import { error_message } from '../../../api';
import type { LaborRate } from '../../../domain/records';
import { toTitleCase } from '../../../domain/text';
import { TextInput } from '../../../ui/input';
import { Kbd } from '../../../ui/kbd';
import { Popover, PopoverAnchor, PopoverContent } from '../../../ui/popover';
import { Spinner } from '../../../ui/spinner';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { useCreateProductKindMutation, useSearchProductKindsQuery } from '../../transactions';
import { productSuggestions } from '../rules/catalogue';
import {
  PRODUCT_NAME_MAX,
  PRODUCT_SEARCH_DELAY_MS,
  initialActive,
  matchParts,
  moveActive,
  productItems,
  productKey,
  rateChip,
  type ProductItem,
} from '../rules/productBox';

export interface ProductBoxProps extends Omit<ComponentProps<'input'>, 'value' | 'onChange' | 'ref'> {
  value: string;
  onValueChange: (text: string) => void;
  /** A new name was committed (title-cased); `before` is the text the box held when it took focus. */
  onCommit: (name: string, before: string) => void;
  /** Focus goes on to the next cell. */
  onNavigate: () => void;
  /** The account's labour rates shown as chips; empty where the memory does not apply. */
  rates: readonly LaborRate[];
}

function Highlighted({ name, query }: { name: string; query: string }) {
  const parts = matchParts(name, query);
  if (!parts) return <>{name}</>;
  return (
    <>
      {parts[0]}
      <b>{parts[1]}</b>
      {parts[2]}
    </>
  );
}

/** The product cell: the company's product kinds and the catalogue as the user types, a new kind on Shift+Enter. */
export function ProductBox({ value, onValueChange, onCommit, onNavigate, rates, onFocus, onBlur, onKeyDown, ...input }: ProductBoxProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [focused, setFocused] = useState(false);
  const [query, setQuery] = useState(value.trim());
  useEffect(() => {
    const timer = setTimeout(() => setQuery(value.trim()), PRODUCT_SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [value]);
  const search = useSearchProductKindsQuery({ q: query, limit: 8, offset: 0 }, { skip: !focused });
  const [createKind] = useCreateProductKindMutation();
  const creating = useRef(false);
  const lastCommitted = useRef<string | null>(null);
  const atFocus = useRef(value);
  const inputRef = useRef<HTMLInputElement>(null);
  // What the box holds now: a commit and the blur that follows it run before the next render.
  const text = useRef(value);
  text.current = value;

  const names = useMemo(() => (search.data?.data ?? []).map((k) => k.name), [search.data]);
  // Names made here count as the company's before the search answers again.
  const [made, setMade] = useState<readonly string[]>([]);
  const suggestions = useMemo(
    () => productSuggestions(value, [...names, ...made.filter((m) => !names.includes(m))], search.data?.meta?.total ?? names.length, rates),
    [value, names, made, search.data, rates],
  );
  const failed = search.isError;
  const items = useMemo(() => productItems(suggestions, failed), [suggestions, failed]);
  const signature = items.map((x) => (x.kind === 'option' ? x.name : x.kind)).join('|');
  const [active, setActive] = useState<number | null>(null);
  // Only a change of the items resets the active one.
  const [seen, setSeen] = useState('');
  if (seen !== signature) {
    setSeen(signature);
    setActive(initialActive(items, suggestions.highlightFirst));
  }

  const commit = (typed: string) => {
    const title = toTitleCase(typed);
    text.current = title;
    if (title !== typed) onValueChange(title);
    if (title === '') {
      lastCommitted.current = null;
      return;
    }
    if (title === lastCommitted.current) return;
    lastCommitted.current = title;
    onCommit(title, atFocus.current);
  };

  const create = async () => {
    const name = suggestions.createName;
    if (name === null || creating.current) return;
    creating.current = true;
    try {
      const kind = await createKind({ name }).unwrap();
      setMade((m) => [...m, kind.name]);
      show_toast('success', t('transaction:productAdded', { name: kind.name }));
      commit(kind.name);
      setOpen(false);
    } catch (error) {
      show_error_toast(error, error_message(error, t('transaction:productAddFailed')));
    } finally {
      creating.current = false;
    }
  };

  const accept = (item: ProductItem, move: boolean) => {
    if (item.kind === 'retry') {
      void search.refetch();
      return;
    }
    if (item.kind === 'create') {
      void create();
      if (move) onNavigate();
      return;
    }
    commit(item.name);
    setOpen(false);
    if (move) onNavigate();
  };

  const onKey = (e: React.KeyboardEvent<HTMLInputElement>) => {
    onKeyDown?.(e);
    const action = productKey(
      { open, active, items, createName: suggestions.createName },
      { key: e.key, shift: e.shiftKey, ctrl: e.ctrlKey, meta: e.metaKey, composing: e.nativeEvent.isComposing },
    );
    switch (action.do) {
      case 'none':
        return;
      case 'create':
        e.preventDefault();
        void create();
        return;
      case 'accept':
        e.preventDefault();
        accept(action.item, true);
        return;
      case 'commit':
        e.preventDefault();
        commit(text.current);
        setOpen(false);
        onNavigate();
        return;
      case 'open':
        e.preventDefault();
        setOpen(true);
        return;
      case 'move':
        e.preventDefault();
        setActive(moveActive(active, items.length, action.step));
        return;
      case 'close':
        // The list closes; the grid must not take this Escape as leaving.
        e.preventDefault();
        e.stopPropagation();
        setOpen(false);
        return;
      case 'acceptOnTab':
        commit(action.name);
        setOpen(false);
        return;
    }
  };

  const chipTitle = (r: readonly LaborRate[], many: string) =>
    r.length === 1 ? t('transaction:rateChipSingleTitle') : t('transaction:rateChipManyTitle', { rates: many });
  const showPlus = suggestions.createName !== null && (search.data !== undefined || failed);
  const optionsOf = (group: 'company' | 'catalog') => items.filter((x): x is Extract<ProductItem, { kind: 'option' }> => x.kind === 'option' && x.group === group);

  const renderOption = (item: ProductItem) => {
    const i = items.indexOf(item);
    const common = {
      role: 'option' as const,
      'aria-selected': active === i,
      'data-active': active === i ? 'true' : 'false',
      className: 'bv-product-item',
      onMouseDown: (e: React.MouseEvent) => e.preventDefault(),
      onClick: () => accept(item, false),
    };
    if (item.kind === 'retry')
      return (
        <div key="retry" {...common} data-item="retry">
          {t('transaction:productSearchFailed')} · {t('transaction:productRetry')}
        </div>
      );
    if (item.kind === 'create')
      return (
        <div key="create" {...common} data-item="create">
          {t('transaction:productCreateOption', { name: item.name })} <Kbd>⇧ Enter</Kbd>
        </div>
      );
    const chip = rateChip(item.rates, t('transaction:rateUnitCmPerPiece'));
    return (
      <div key={`${item.group}:${item.name}`} {...common} data-item="option" data-group={item.group}>
        <span>
          <Highlighted name={item.name} query={value} />
        </span>
        {chip && (
          <span className="bv-product-chip" data-slot="product-rate-chip" title={chipTitle(item.rates, chip.rates)}>
            {chip.text}
          </span>
        )}
      </div>
    );
  };

  const company = optionsOf('company');
  const catalog = optionsOf('catalog');
  const retry = items.find((x) => x.kind === 'retry');
  const createItem = items.find((x) => x.kind === 'create');

  return (
    <Popover open={open && focused} onOpenChange={(next) => !next && setOpen(false)}>
      <PopoverAnchor asChild>
        <span className="bv-product-box" data-slot="product-box">
          <TextInput
            {...input}
            ref={inputRef}
            role="combobox"
            aria-expanded={open && focused}
            aria-autocomplete="list"
            data-own-enter="true"
            value={value}
            maxLength={PRODUCT_NAME_MAX}
            onChange={(e) => {
              onValueChange(e.target.value);
              setOpen(true);
            }}
            onFocus={(e) => {
              atFocus.current = value;
              setFocused(true);
              if (value.trim() !== '') setOpen(true);
              onFocus?.(e);
            }}
            onBlur={(e) => {
              setFocused(false);
              setOpen(false);
              commit(text.current);
              onBlur?.(e);
            }}
            onKeyDown={onKey}
          />
          {showPlus && (
            <button
              type="button"
              tabIndex={-1}
              className="bv-product-plus"
              data-slot="product-create"
              aria-label={t('transaction:productCreateAria')}
              title={t('transaction:productCreateAria')}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => void create()}
            >
              <Plus aria-hidden size={14} />
            </button>
          )}
        </span>
      </PopoverAnchor>
      <PopoverContent
        align="start"
        className="bv-product-list"
        data-list="product"
        onOpenAutoFocus={(e) => e.preventDefault()}
        onCloseAutoFocus={(e) => e.preventDefault()}
        onInteractOutside={(e) => {
          if (e.target instanceof Node && inputRef.current?.contains(e.target)) e.preventDefault();
        }}
      >
        <div role="listbox" aria-label={t('transaction:product')}>
          {search.isFetching && (
            <div className="bv-product-note">
              <Spinner />
            </div>
          )}
          {retry && renderOption(retry)}
          {company.length > 0 && (
            <div role="group" aria-label={t('transaction:productGroupCompany')}>
              <div className="bv-product-head">{t('transaction:productGroupCompany')}</div>
              {company.map(renderOption)}
            </div>
          )}
          {suggestions.more > 0 && <div className="bv-product-note">{t('transaction:productMore', { count: suggestions.more })}</div>}
          {catalog.length > 0 && (
            <div role="group" aria-label={t('transaction:productGroupCatalog')} data-muted="true">
              <div className="bv-product-head">{t('transaction:productGroupCatalog')}</div>
              {catalog.map(renderOption)}
            </div>
          )}
          {createItem && renderOption(createItem)}
          {items.length === 0 && !search.isFetching && <div className="bv-product-note">{t('transaction:productNoMatch')}</div>}
        </div>
      </PopoverContent>
    </Popover>
  );
}
