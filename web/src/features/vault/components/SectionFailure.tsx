import { useTranslation } from 'react-i18next';
import { Button } from '../../../ui/button';

/** A section that could not load: the message and a retry of its own requests. */
export function SectionFailure({ onRetry }: { onRetry: () => void }) {
  const { t } = useTranslation();
  return (
    <div data-slot="vault-section-failure" role="alert" className="bv-vault-failure">
      <span>{t('vault:loadFailed')}</span>
      <Button variant="outline" size="sm" onClick={onRetry}>
        {t('common:retry')}
      </Button>
    </div>
  );
}
