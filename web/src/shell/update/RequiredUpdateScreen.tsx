import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppSelector } from '../../store/hooks';
import { selectSignedIn } from '../../store/slices/auth';
import { Button } from '../../ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../ui/dialog';
import { FailedAttemptNotice, ProgressBar, format_percent, release_date_text } from './UpdateParts';
import { useUpdate } from './UpdateProvider';

function ProgressRing({ percent }: { percent: number }) {
  const r = 26;
  const length = 2 * Math.PI * r;
  return (
    <svg className="bv-update-ring" width="64" height="64" viewBox="0 0 64 64" aria-hidden="true">
      <circle cx="32" cy="32" r={r} className="bv-update-ring-track" />
      <circle
        cx="32"
        cy="32"
        r={r}
        className="bv-update-ring-value"
        strokeDasharray={length}
        strokeDashoffset={length * (1 - percent / 100)}
        transform="rotate(-90 32 32)"
      />
    </svg>
  );
}

/** A known update stands before the sign-in screens until it is installed or passed by. */
export function RequiredUpdateScreen() {
  const { t } = useTranslation();
  const update = useUpdate();
  const { available, info } = useAppSelector((s) => s.update);
  const signedIn = useAppSelector(selectSignedIn);
  const [passed, setPassed] = useState(false);
  if (!update || !available || !info || signedIn || passed) return null;

  const { controller, snapshot } = update;
  const { phase, failedAttempt } = snapshot;
  const percent = phase === 'ready' ? 100 : (snapshot.progress?.percent ?? 0);
  const [title, text] =
    phase === 'idle' && failedAttempt
      ? [t('common:updateIncomplete'), t('common:updateBlockedHint')]
      : phase === 'installing'
        ? [t('common:updateInstallingShort'), t('common:downloadThenRestart')]
        : phase === 'ready'
          ? [t('common:updateInstalled'), t('common:restartForUpdate')]
          : phase === 'error'
            ? [t('common:updateIncomplete'), t('common:checkConnection')]
            : [t('common:versionRequired', { version: info.version }), t('common:updateRequired')];
  const date = release_date_text(info.date);

  return (
    <Dialog open>
      <DialogContent
        data-dialog="required-update"
        className="bv-required-update"
        showCloseButton={false}
        aria-describedby={undefined}
        // Neither Escape nor a click outside passes the update by.
        onEscapeKeyDown={(e) => e.preventDefault()}
        onInteractOutside={(e) => e.preventDefault()}
      >
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
        </DialogHeader>
        <p>{text}</p>
        <div className="bv-required-update-version">
          <ProgressRing percent={percent} />
          <span>
            {t('common:versionTag', { version: info.version })}
            {date && <span className="bv-muted"> · {date}</span>}
          </span>
        </div>
        {phase === 'idle' && info.body && <div className="bv-update-notes">{info.body}</div>}
        {phase === 'installing' && <ProgressBar percent={percent} label={`%${format_percent(percent)}`} />}
        {phase === 'error' && (
          <p className="bv-error" role="alert">
            {t('common:updateServerUnreachable')}
          </p>
        )}
        {phase === 'idle' && failedAttempt && <FailedAttemptNotice version={failedAttempt.target_version} withHint={false} />}
        <DialogFooter>
          {(phase === 'error' || failedAttempt) && phase !== 'installing' && phase !== 'ready' && (
            <Button variant="outline" onClick={() => setPassed(true)}>
              {t('common:signInAnyway')}
            </Button>
          )}
          {phase === 'ready' ? (
            <Button onClick={() => void controller.restart()}>
              {t('common:restart')}
            </Button>
          ) : (
            <Button
              disabled={phase === 'installing'}
              onClick={() => void controller.install()}
            >
              {phase === 'installing' ? t('common:installing') : phase === 'error' ? t('common:retryAction') : t('common:updateNow')}
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
