import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { SearchableSelect } from '../../../components/SearchableSelect';
import { formatLongDate } from '../../../domain/dates';
import type { TransactionRecord } from '../../../domain/transaction';
import { companyTimeZone } from '../../../domain/timeZone';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { preferencesOf } from '../../../store/slices/preferences';
import { transactionActions } from '../../../store/slices/transaction';
import { Button } from '../../../ui/button';
import { ScreenDialog } from '../../../ui/screen-dialog';
import { useListAccountsQuery } from '../../accounts';
import { useGetLookupsQuery, useGetTransactionQuery } from '../../transactions';
import { rowsFromCopiedTransaction } from '../rules/rowsFrom';
import { copyPreselection, copyTypeOptions, mayTakeCopy } from '../rules/typeOptions';
import { TransactionEntryGrid } from './TransactionEntryGrid';
import { useTypeLabel } from './useTypeLabel';

/** The copy of a listed transaction to another account: pick the target and type, then the grid. */
export function CopyTransactionDialog({ baseCurrency }: { baseCurrency: string }) {
  const source = useAppSelector((s) => s.transaction.list.copySource);
  if (!source) return null;
  return <CopyFlow key={source.id} source={source} baseCurrency={baseCurrency} />;
}

function CopyFlow({ source, baseCurrency }: { source: TransactionRecord; baseCurrency: string }) {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  const typeLabel = useTypeLabel(baseCurrency);
  const zone = companyTimeZone(useAppSelector((s) => preferencesOf(s.preferences)));
  const [phase, setPhase] = useState<'pick' | 'grid'>('pick');
  const [search, setSearch] = useState('');
  const [targetId, setTargetId] = useState<string | null>(null);
  const [type, setType] = useState<string | null>(null);
  const [accountOpen, setAccountOpen] = useState(false);
  const [typeOpen, setTypeOpen] = useState(false);
  const [typeNext, setTypeNext] = useState(false);
  const { data: lookups } = useGetLookupsQuery();
  // The list's record may lack the labour accruals that the copy carries over.
  const { data: full } = useGetTransactionQuery(source.id);
  const { data: accounts } = useListAccountsQuery({ type: 'ALL', limit: 100, search, isArchived: false });

  const offered = useMemo(
    () => (lookups && accounts ? accounts.filter((a) => !a.is_archived && mayTakeCopy(lookups, a.type, source.type)) : []),
    [lookups, accounts, source.type],
  );
  const target = offered.find((a) => a.id === targetId) ?? null;
  const typeOptions = useMemo(() => (lookups && target ? copyTypeOptions(lookups, target.type, source.type) : []), [lookups, target, source.type]);

  // A chosen account that is no longer offered sends the dialog back to picking.
  useEffect(() => {
    if (targetId !== null && accounts && !target) {
      setTargetId(null);
      setType(null);
      setPhase('pick');
    }
  }, [targetId, accounts, target]);
  // The account list opens by itself once the dialog stands: a list opened with it would be
  // hidden from assistive technology along with the rest of the page.
  useEffect(() => {
    const frame = requestAnimationFrame(() => setAccountOpen(true));
    return () => cancelAnimationFrame(frame);
  }, []);
  useEffect(() => {
    if (!typeNext) return;
    const frame = requestAnimationFrame(() => {
      setTypeNext(false);
      setTypeOpen(true);
    });
    return () => cancelAnimationFrame(frame);
  }, [typeNext]);

  const close = () => {
    dispatch(transactionActions.resetBatch());
    dispatch(transactionActions.setListCopySource(null));
  };
  const go = (chosen: string | null) => {
    if (!targetId || !chosen) return;
    const rows = rowsFromCopiedTransaction(full ?? source, targetId, chosen, source.account_name ?? '', zone);
    dispatch(transactionActions._setBatchRows(rows as never));
    setType(chosen);
    setPhase('grid');
  };

  if (phase === 'grid' && targetId && type) {
    return (
      <TransactionEntryGrid
        accountId={targetId}
        txType={type}
        txLabel={typeLabel(type)}
        baseCurrency={baseCurrency}
        onLeave={close}
        onSaved={() => {
          dispatch(transactionActions.setListCopySource(null));
          void navigate(`/accounts/${targetId}`);
        }}
      />
    );
  }

  const accountOptions = offered.map((a) => ({ value: a.id, label: a.name }));
  const typeOptionList = typeOptions.map((code) => ({ value: code, label: typeLabel(code) }));
  return (
    <ScreenDialog
      open
      onOpenChange={(open) => !open && close()}
      title={t('transaction:copyTarget')}
      data-dialog="copy-transaction"
      footer={
        <>
          <Button variant="outline" onClick={close}>
            {t('common:cancelAction')}
          </Button>
          <Button disabled={!targetId || !type} onClick={() => go(type)}>
            {t('common:copyAction')}
          </Button>
        </>
      }
    >
      <section className="bv-wizard-copy-source" aria-label={t('transaction:sourceTransaction')}>
        <strong>{t('transaction:sourceTransaction')}</strong>
        <div>
          {t('transaction:accountLabel')} {source.account_name ?? ''}
        </div>
        <div>
          {t('transaction:documentLabel')} {source.document_no === null ? '' : `#${source.document_no}`}
        </div>
        <div>
          {t('transaction:dateLabel')} {formatLongDate(source.created_at)}
        </div>
        <div>{t('transaction:linesToCopy', { count: source.lines.length })}</div>
      </section>
      <div className="bv-wizard-picker">
        <label htmlFor="copy-account">{t('workshops:targetAccount')}</label>
        <SearchableSelect
          id="copy-account"
          options={accountOptions}
          value={targetId}
          onChange={(id) => {
            setTargetId(id);
            const account = offered.find((a) => a.id === id);
            setType(account && lookups ? copyPreselection(lookups, account.type, source.type) : null);
            if (id) setTypeNext(true);
          }}
          onSearchChange={setSearch}
          placeholder={t('transaction:selectOrSearchAccount')}
          searchPlaceholder={t('transaction:searchAccount')}
          emptyText={t('workshops:accountNotFound')}
          open={accountOpen}
          onOpenChange={setAccountOpen}
        />
        <label htmlFor="copy-type">{t('glossary:transactionType')}</label>
        <SearchableSelect
          id="copy-type"
          options={typeOptionList}
          value={type}
          onChange={(code) => {
            // Choosing the preselected type again reads as clearing it: it stays chosen.
            const chosen = code ?? type;
            setType(chosen);
            go(chosen);
          }}
          placeholder={t('transaction:selectType')}
          searchPlaceholder={t('transaction:searchType')}
          emptyText={t('transaction:typeNotFound')}
          disabled={!target}
          open={typeOpen}
          onOpenChange={setTypeOpen}
        />
      </div>
    </ScreenDialog>
  );
}
