import { useTranslation } from 'react-i18next';
import { EDITION } from '../../edition';
import { Button } from '../../ui/button';
import { Progress } from '../../ui/progress';
import { vost_host } from '../../host/vostHost';
import type { DownloadProgress } from './updateController';
import { manual_installer_url } from './manualInstaller';
import { format_percent, format_size } from './sizes';

/** The release date as local date and time in Turkish form; nothing when it does not parse. */
export function release_date_text(date: string | null | undefined): string | null {
  if (!date) return null;
  const d = new Date(date);
  return Number.isNaN(d.getTime()) ? null : d.toLocaleString('tr-TR');
}

export function size_text(progress: DownloadProgress): string {
  const done = format_size(progress.downloadedBytes);
  return progress.totalBytes !== null ? `${done} / ${format_size(progress.totalBytes)}` : done;
}

export function ProgressBar({ percent, label }: { percent: number; label: string }) {
  return (
    <div className="bv-update-progress">
      <Progress value={Math.round(percent * 10) / 10} />
      <div className="bv-update-progress-label">{label}</div>
    </div>
  );
}

export function ManualDownloadLink() {
  const { t } = useTranslation();
  const url = manual_installer_url(EDITION, typeof navigator === 'undefined' ? '' : navigator.userAgent);
  if (!url) return null;
  return (
    <Button
      variant="link"
      data-action="download-manually"
      onClick={() => void vost_host()?.openUrl(url).catch((error: unknown) => console.error('opening the installer page failed', error))}
    >
      {t('common:downloadManually')}
    </Button>
  );
}

export function FailedAttemptNotice({ version, withHint = true }: { version: string; withHint?: boolean }) {
  const { t } = useTranslation();
  return (
    <div className="bv-update-blocked" data-slot="update-blocked">
      <p>{t('common:updateBlockedNotice', { version })}</p>
      {withHint && <p className="bv-muted">{t('common:updateBlockedHint')}</p>}
      <ManualDownloadLink />
    </div>
  );
}

export { format_percent };
