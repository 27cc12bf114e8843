import { useTranslation } from 'react-i18next';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { setActiveCompany } from '../../../store/slices/auth';
import { DropdownMenuLabel, DropdownMenuRadioGroup, DropdownMenuRadioItem, DropdownMenuSeparator } from '../../../ui/dropdown-menu';
import { useGetMeQuery } from '../../auth';
import { useGetSubCompaniesQuery } from '../../company';

/** A main company's choice of which company to view: itself or one of its branches. */
export function CompanyViewSwitcher() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const { companyId, activeCompanyId } = useAppSelector((s) => s.auth);
  const { data: me } = useGetMeQuery();
  const { data: branches = [] } = useGetSubCompaniesQuery(undefined, { skip: !me?.is_main });
  if (!me?.is_main || branches.length === 0) return null;
  const current = activeCompanyId ?? companyId ?? '';
  return (
    <>
      <DropdownMenuSeparator />
      <DropdownMenuLabel>{t('common:companyView')}</DropdownMenuLabel>
      <DropdownMenuRadioGroup value={current} onValueChange={(id) => dispatch(setActiveCompany(id === companyId ? null : id))}>
        <DropdownMenuRadioItem value={companyId ?? ''}>{t('subcompanies:headOffice')}</DropdownMenuRadioItem>
        {branches.map((b) => (
          <DropdownMenuRadioItem key={b.id} value={b.id}>
            {b.name}
          </DropdownMenuRadioItem>
        ))}
      </DropdownMenuRadioGroup>
    </>
  );
}
