import { Vault } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useGetUserPreferencesQuery } from '../../../api/endpoints/preferences';
import { PageHeader } from '../../../components/PageHeader';
import { calendarDateOf } from '../../../domain/calendarDate';
import { companyTimeZone } from '../../../domain/timeZone';
import { baseCurrencyOf } from '../../../domain/units';
import { IS_ONLINE } from '../../../edition';
import { useAppSelector } from '../../../store/hooks';
import { selectRole } from '../../../store/slices/auth';
import { useGetMeQuery } from '../../auth';
import { useGetCompanyQuery, useGetSubCompaniesQuery } from '../../company';
import { PinGatedArea } from '../../locks';
import { useTour } from '../../tours';
import { FlowSection } from '../components/FlowSection';
import { PositionSection } from '../components/PositionSection';
import '../vault.css';

const AREA = 'vault';

function VaultContent() {
  const { t } = useTranslation();
  useTour('vault');
  const role = useAppSelector(selectRole);
  const { data: me } = useGetMeQuery();
  const mainOwner = IS_ONLINE && role === 'OWNER' && me?.is_main === true;
  const { data: branches = [] } = useGetSubCompaniesQuery(undefined, { skip: !mainOwner });
  const { data: company } = useGetCompanyQuery();
  const { data: preferences } = useGetUserPreferencesQuery();
  const today = calendarDateOf(Date.now(), companyTimeZone(preferences));
  const baseCurrency = baseCurrencyOf(company);
  return (
    <div className="bv-vault">
      <PageHeader icon={<Vault size={20} />} title={t('glossary:vault')} subtitle={t('vault:pageLead')} data-tour="vault.header" />
      <PositionSection showBranches={mainOwner && branches.length > 0} baseCurrency={baseCurrency} />
      <FlowSection today={today} baseCurrency={baseCurrency} />
    </div>
  );
}

/** The vault behind the balance PIN, asked again on every visit. */
export function VaultPage() {
  return (
    <section data-screen="vault">
      <PinGatedArea area={AREA}>
        <VaultContent />
      </PinGatedArea>
    </section>
  );
}
