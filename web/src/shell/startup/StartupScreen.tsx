import type { TFunction } from 'i18next';
import { useTranslation } from 'react-i18next';
import { BrandMark } from '../../brand/BrandMark';
import { Wordmark } from '../../brand/Wordmark';
import { TIMEOUT_SECONDS, type StartupView } from './startupState';

const MESSAGE_LINES = 6;

function stage_title(stage: string, t: TFunction): string {
  const name = stage === 'postgresql' ? t('common:databasePostgres') : t('common:apiService');
  return t('common:couldNotStart', { name });
}

/** What shows while the local services start, or why they did not. */
export function StartupScreen({ view }: { view: StartupView }) {
  const { t } = useTranslation();
  const { error } = view;
  if (!error) {
    return (
      <div data-slot="startup-screen" className="bv-startup" aria-busy="true">
        <div className="bv-startup-mark">
          <div className="bv-startup-halo" />
          <BrandMark size={72} />
        </div>
        <Wordmark width={260} />
        <div className="bv-startup-track">
          <div className="bv-startup-bar" />
        </div>
        <p className="bv-startup-status">{t('common:preparing')}</p>
        <p className="bv-startup-hint">{t('common:firstLaunchSlow')}</p>
      </div>
    );
  }
  const message = error.stage === 'timeout' ? t('common:servicesDidNotStart', { seconds: TIMEOUT_SECONDS }) : error.message;
  return (
    <div data-slot="startup-screen" className="bv-startup bv-startup-failed" role="alert">
      <BrandMark size={72} />
      <h1 className="bv-startup-title">{stage_title(error.stage, t)}</h1>
      <p>{t('common:startupFailed')}</p>
      <pre className="bv-startup-message">{message.split('\n').slice(0, MESSAGE_LINES).join('\n')}</pre>
      {view.logDir && (
        <p className="bv-startup-logs">
          {t('common:logFiles')} <code>{view.logDir}</code>
        </p>
      )}
      <p className="bv-startup-hint">{t('common:contactSupport')}</p>
    </div>
  );
}
