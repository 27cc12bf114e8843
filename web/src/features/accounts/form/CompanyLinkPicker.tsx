import { Check, Link2Off } from 'lucide-react';
import { useEffect, useId, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { CompanyMatch, Id } from '../../../domain/records';
import { secureLink } from '../../../domain/serviceErrors';
import { Button } from '../../../ui/button';
import { TextInput } from '../../../ui/input';
import { useGetPublicNameQuery, useSearchCompanyQuery } from '../../company';
import { COMPANY_SEARCH_DELAY_MS, companySearchText, initialsOf, matchParts, offersRealName } from './accountFormRules';

export interface CompanyLinkPickerProps {
  linkedId: Id | null;
  onChange: (id: Id | null) => void;
  /** Puts the linked company's public name into the account's name. */
  onUseRealName: (name: string) => void;
  /** A company was picked: the form fills its name from it when that is empty. */
  onPicked?: (company: CompanyMatch) => void;
  currentName: string;
  disabled?: boolean;
}

function CompanyMark({ name, logo }: { name: string; logo: string | null | undefined }) {
  const src = secureLink(logo);
  return src ? (
    <img className="bv-company-mark" src={src} alt="" />
  ) : (
    <span className="bv-company-mark" aria-hidden>
      {initialsOf(name)}
    </span>
  );
}

function Highlighted({ name, typed }: { name: string; typed: string }) {
  const parts = matchParts(name, typed);
  if (!parts) return <>{name}</>;
  return (
    <>
      {parts[0]}
      <b>{parts[1]}</b>
      {parts[2]}
    </>
  );
}

/** The text settles 300 ms after the last keystroke. */
function useSettled(text: string): string {
  const [settled, setSettled] = useState(text);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(text), COMPANY_SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text]);
  return settled;
}

function CompanySearch({ onPick, disabled }: { onPick: (c: CompanyMatch) => void; disabled?: boolean }) {
  const { t } = useTranslation();
  const listId = useId();
  const [typed, setTyped] = useState('');
  const [active, setActive] = useState(0);
  const settled = useSettled(typed);
  const query = companySearchText(settled);
  const search = useSearchCompanyQuery(query ?? '', { skip: query === null });
  const waiting = companySearchText(typed) !== null && (typed !== settled || search.isFetching);
  const matches = query !== null && !waiting && !search.isError ? (search.data ?? []) : [];

  useEffect(() => setActive(0), [search.data, query]);

  const pick = (c: CompanyMatch | undefined) => {
    if (!c) return;
    setTyped('');
    onPick(c);
  };
  const keys = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'ArrowDown' && matches.length > 0) {
      e.preventDefault();
      setActive((a) => Math.min(a + 1, matches.length - 1));
    } else if (e.key === 'ArrowUp' && matches.length > 0) {
      e.preventDefault();
      setActive((a) => Math.max(a - 1, 0));
    } else if (e.key === 'Enter') {
      // Enter picks the active company instead of saving the form.
      e.preventDefault();
      pick(matches[active]);
    }
  };

  let empty: string | null = null;
  if (companySearchText(typed) === null) empty = t('accounts:typeCompanyName');
  else if (waiting) empty = t('accounts:searching');
  else if (search.isError) empty = t('accounts:companySearchFailed');
  else if (matches.length === 0) empty = t('accounts:companyNotFound');

  return (
    <div data-slot="company-search" className="bv-company-search">
      <TextInput
        role="combobox"
        aria-expanded
        aria-controls={listId}
        aria-activedescendant={matches[active] ? `${listId}-${active}` : undefined}
        aria-label={t('accounts:searchAndLink')}
        placeholder={t('accounts:searchAndLink')}
        value={typed}
        disabled={disabled}
        autoComplete="off"
        onChange={(e) => setTyped(e.target.value)}
        onKeyDown={keys}
      />
      <ul id={listId} role="listbox" className="bv-company-results">
        {matches.map((c, i) => (
          <li
            key={c.id}
            id={`${listId}-${i}`}
            role="option"
            aria-selected={i === active}
            onMouseEnter={() => setActive(i)}
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => pick(c)}
          >
            <CompanyMark name={c.name} logo={c.logo_url} />
            <span className="bv-company-name">
              <Highlighted name={c.name} typed={settled} />
            </span>
            {c.city && <span className="bv-muted">{c.city}</span>}
          </li>
        ))}
      </ul>
      {empty !== null && (
        <p data-slot="company-search-state" className="bv-muted" role="status">
          {empty}
          {search.isError && !waiting && (
            <Button type="button" variant="link" size="sm" onClick={() => void search.refetch()}>
              {t('common:retry')}
            </Button>
          )}
        </p>
      )}
    </div>
  );
}

/** Links the account to another company of the product: a search while unlinked, the company once linked. */
export function CompanyLinkPicker({ linkedId, onChange, onUseRealName, onPicked, currentName, disabled }: CompanyLinkPickerProps) {
  const { t } = useTranslation();
  const [remembered, setRemembered] = useState<{ id: Id; name: string; logo: string | null } | null>(null);
  const publicName = useGetPublicNameQuery(linkedId ?? '', { skip: !linkedId });

  if (!linkedId) {
    return (
      <CompanySearch
        disabled={disabled}
        onPick={(c) => {
          setRemembered({ id: c.id, name: c.name, logo: c.logo_url });
          onChange(c.id);
          onPicked?.(c);
        }}
      />
    );
  }
  const known = remembered?.id === linkedId ? remembered : null;
  const fetched = publicName.isError ? undefined : publicName.data;
  const name = fetched?.name || known?.name || '';
  const logo = fetched?.logo_url ?? known?.logo ?? null;
  return (
    <div data-slot="company-link" className="bv-company-link">
      <CompanyMark name={name || t('accounts:linkedCompany')} logo={logo} />
      <span className="bv-company-name">{name || t('accounts:linkedCompany')}</span>
      <Check aria-hidden className="bv-company-check" />
      {offersRealName(fetched?.name, currentName) && (
        <Button type="button" variant="outline" size="sm" disabled={disabled} onClick={() => onUseRealName(fetched!.name)}>
          {t('accounts:replaceWithRealName')}
        </Button>
      )}
      <Button type="button" variant="ghost" size="sm" disabled={disabled} onClick={() => onChange(null)}>
        <Link2Off aria-hidden />
        {t('accounts:removeLink')}
      </Button>
    </div>
  );
}
