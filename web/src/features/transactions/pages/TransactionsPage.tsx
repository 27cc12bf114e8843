import { Plus } from 'lucide-react';
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { useSearchParams } from 'react-router';
import { seedFromAddress } from '../../../domain/transactionFilter';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { selectRole } from '../../../store/slices/auth';
import { transactionActions } from '../../../store/slices/transaction';
import { Button } from '../../../ui/button';
import { Kbd } from '../../../ui/kbd';
import { SHORTCUTS, useShortcut } from '../../shortcuts';
import { TransactionList } from '../components/TransactionList';
import { useCompanyToday } from '../hooks/useCompanyToday';

/** /transactions: the list seeded from the address, else the company's current week. */
export function TransactionsPage() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const [params] = useSearchParams();
  const { today } = useCompanyToday();
  const query = params.toString();
  const seed = useMemo(() => seedFromAddress(new URLSearchParams(query), today), [query, today]);
  // Only an owner writes; a viewer reads.
  const canCreate = useAppSelector(selectRole) === 'OWNER';
  const shortcut = SHORTCUTS['global.new_transaction'];
  const openNew = () => dispatch(transactionActions.openWizard(null));
  useShortcut(shortcut.combination, openNew, { enabled: canCreate, scope: 'page' });

  return (
    <section data-screen="transactions" className="bv-tx-page">
      {canCreate && (
        <div className="bv-tx-page-actions">
          <Button onClick={openNew} data-slot="new-transaction">
            <Plus aria-hidden />
            {t('transaction:new')}
            <Kbd>{shortcut.display}</Kbd>
          </Button>
        </div>
      )}
      <TransactionList hideNewButton initialFilters={seed} />
    </section>
  );
}
