import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { formatLongDate, toDate } from '../../../domain/dates';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { selectReadOnlyScope, setActiveCompany } from '../../../store/slices/auth';
import { settingsActions } from '../../../store/slices/settings';
import { Button } from '../../../ui/button';
import { useGetMeQuery } from '../../auth';
import { useGetSubCompaniesQuery } from '../../company';

/** While a branch is viewed: whose records these are, and that nothing can be changed. */
export function ReadOnlyScopeBanner() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const readOnly = useAppSelector(selectReadOnlyScope);
  const activeId = useAppSelector((s) => s.auth.activeCompanyId);
  const { data: branches = [] } = useGetSubCompaniesQuery(undefined, { skip: !readOnly });
  if (!readOnly) return null;
  const name = branches.find((b) => b.id === activeId)?.name ?? t('common:subcompany');
  return (
    <div data-slot="read-only-scope-banner" role="status" className="bv-banner bv-banner-scope">
      <span>{t('common:readOnlyScopeBody', { name })}</span>
      <Button size="sm" variant="outline" onClick={() => dispatch(setActiveCompany(null))}>
        {t('common:backToParentCompany')}
      </Button>
    </div>
  );
}

/** The company is scheduled for deletion. */
export function DeletionPendingBanner() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  const { data: me } = useGetMeQuery();
  const scheduled = me?.deletion_scheduled_for;
  if (!scheduled) return null;
  const when = toDate(scheduled);
  return (
    <div data-slot="deletion-pending-banner" role="status" className="bv-banner bv-banner-deletion">
      <span>
        {t('settings:deletePendingTitle')}
        {' — '}
        {when ? `${formatLongDate(when)} ${t('settings:deleteOnDateSuffix')}` : t('settings:deleteAfterWaitSuffix')}
      </span>
      <Button
        size="sm"
        variant="outline"
        onClick={() => {
          dispatch(settingsActions.setActiveSection('company'));
          navigate('/settings');
        }}
      >
        {t('common:details')}
      </Button>
    </div>
  );
}
