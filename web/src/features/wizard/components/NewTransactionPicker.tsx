import { skipToken } from '@reduxjs/toolkit/query';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { SearchableSelect } from '../../../components/SearchableSelect';
import { Kbd } from '../../../ui/kbd';
import { ScreenDialog } from '../../../ui/screen-dialog';
import { useGetAccountQuery, useListAccountsQuery } from '../../accounts';
import { useGetLookupsQuery } from '../../transactions';
import { pickerOptions } from '../rules/typeOptions';
import { useTypeLabel } from './useTypeLabel';

export interface PickedType {
  accountId: string;
  txType: string;
  txLabel: string;
}

/** The small dialog before the grid: the account (none for the vault) and the type. */
export function NewTransactionPicker({
  lockedAccountId,
  baseCurrency,
  onPick,
  onClose,
}: {
  lockedAccountId: string | null;
  baseCurrency: string;
  onPick: (picked: PickedType) => void;
  onClose: () => void;
}) {
  const { t, i18n } = useTranslation();
  const typeLabel = useTypeLabel(baseCurrency);
  const [search, setSearch] = useState('');
  const [accountId, setAccountId] = useState<string | null>(lockedAccountId);
  // A wizard for one account starts on the type; choosing an account goes on to it.
  // Opened on a frame after the dialog stands, or the dialog would hide the list from assistive technology.
  const [typeOpen, setTypeOpen] = useState(false);
  const [typeNext, setTypeNext] = useState(lockedAccountId !== null);
  useEffect(() => {
    if (!typeNext) return;
    const frame = requestAnimationFrame(() => {
      setTypeNext(false);
      setTypeOpen(true);
    });
    return () => cancelAnimationFrame(frame);
  }, [typeNext]);
  const { data: lookups } = useGetLookupsQuery();
  const { data: accounts = [] } = useListAccountsQuery({ search, limit: 50, isArchived: false });
  const { data: locked } = useGetAccountQuery(lockedAccountId ?? skipToken);

  const accountOptions = useMemo(() => {
    const list = locked && !accounts.some((a) => a.id === locked.id) ? [locked, ...accounts] : accounts;
    return list.map((a) => ({
      value: a.id,
      label: a.name,
      group: i18n.exists(`txTypes:${a.type}`) ? t(`txTypes:${a.type}`) : a.type,
    }));
  }, [accounts, locked, t, i18n]);

  const accountType = [locked, ...accounts].find((a) => a && a.id === accountId)?.type ?? null;
  const typeOptions = useMemo(() => {
    if (!lookups) return [];
    const category = new Map(lookups.transaction_types.map((x) => [x.code, x.category]));
    return pickerOptions(lookups, accountType).map((code) => {
      const group = category.get(code) ?? '';
      return { value: code, label: typeLabel(code), group: i18n.exists(`txTypes:${group}`) ? t(`txTypes:${group}`) : group };
    });
  }, [lookups, accountType, typeLabel, t, i18n]);

  return (
    <ScreenDialog open onOpenChange={(open) => !open && onClose()} title={t('glossary:newTransaction')} data-dialog="wizard-picker">
      <div className="bv-wizard-picker">
        <label htmlFor="wizard-account">{t('settings:account')}</label>
        <SearchableSelect
          id="wizard-account"
          options={accountOptions}
          value={accountId}
          onChange={(id) => {
            setAccountId(id);
            if (id) setTypeNext(true);
          }}
          onSearchChange={setSearch}
          placeholder={t('transaction:selectOrSearch')}
          searchPlaceholder={t('transaction:searchAccountShort')}
          emptyText={t('transaction:accountNotFound')}
          disabled={!!lockedAccountId}
        />
        <label htmlFor="wizard-type">{t('glossary:transactionType')}</label>
        <SearchableSelect
          id="wizard-type"
          options={typeOptions}
          value={null}
          onChange={(code) => code && onPick({ accountId: accountId ?? '', txType: code, txLabel: typeLabel(code) })}
          open={typeOpen}
          onOpenChange={setTypeOpen}
          placeholder={t('transaction:selectType')}
          emptyText={t('transaction:typeNotFound')}
        />
        <p className="bv-wizard-picker-hint">
          {t('transaction:pickerHintBefore')} <Kbd className="bv-kbd-shown">Enter</Kbd> {t('transaction:pickerHintAfter')}
        </p>
      </div>
    </ScreenDialog>
  );
}
