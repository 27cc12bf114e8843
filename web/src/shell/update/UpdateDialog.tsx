import { useCallback, useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppDispatch, useAppSelector } from '../../store/hooks';
import { selectSignedIn } from '../../store/slices/auth';
import { updateActions } from '../../store/slices/update';
import { Button } from '../../ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../ui/dialog';
import { show_toast } from '../../ui/toast';
import { FailedAttemptNotice, ProgressBar, format_percent, release_date_text, size_text } from './UpdateParts';
import { useUpdate } from './UpdateProvider';

/** The offer of a new version to a signed-in user, opened from the sidebar. */
export function UpdateDialog() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const update = useUpdate();
  const { available, info, dialogOpen } = useAppSelector((s) => s.update);
  const signedIn = useAppSelector(selectSignedIn);
  const phase = update?.snapshot.phase ?? 'idle';
  const shown = Boolean(update?.snapshot.configured && available && info && signedIn);
  const open = shown && dialogOpen;

  const lastPhase = useRef(phase);
  useEffect(() => {
    if (open && phase !== lastPhase.current) {
      if (phase === 'ready') show_toast('success', t('common:updateReady'));
      if (phase === 'error') show_toast('error', t('common:updateInstallFailed'));
    }
    lastPhase.current = phase;
  }, [phase, open, t]);

  const dismiss = useCallback(() => {
    if (phase !== 'installing') dispatch(updateActions.dismissUpdateDialog());
  }, [phase, dispatch]);

  if (!update || !shown || !info) return null;
  const { controller, snapshot } = update;
  const date = release_date_text(info.date);
  const installing = phase === 'installing';

  return (
    <Dialog open={open} onOpenChange={(next) => !next && dismiss()}>
      <DialogContent data-dialog="update" showCloseButton={false} aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('common:updateAvailableTitle', { version: info.version })}</DialogTitle>
        </DialogHeader>
        <p>{t('common:updateAvailableBody')}</p>
        {date && <p className="bv-muted">{t('common:releaseDateLabel', { date })}</p>}
        {info.body && <div className="bv-update-notes">{info.body}</div>}
        {snapshot.failedAttempt && phase === 'idle' && <FailedAttemptNotice version={snapshot.failedAttempt.target_version} />}
        {phase === 'error' && (
          <p className="bv-error" role="alert">
            {t('common:updateInstallFailed')}
          </p>
        )}
        {(installing || snapshot.progress) && (
          <ProgressBar
            percent={snapshot.progress?.percent ?? 0}
            label={`${format_percent(snapshot.progress?.percent ?? 0)}%${snapshot.progress ? ` · ${size_text(snapshot.progress)}` : ''}`}
          />
        )}
        <DialogFooter>
          {phase !== 'ready' && (
            <Button variant="outline" disabled={installing} onClick={dismiss}>
              {t('common:later')}
            </Button>
          )}
          {phase === 'error' ? (
            <Button onClick={() => void controller.install()}>
              {t('common:retryAction')}
            </Button>
          ) : phase === 'ready' ? (
            <Button onClick={() => void controller.restart()}>
              {t('common:restartAndUpdate')}
            </Button>
          ) : (
            <Button
              disabled={installing}
              onClick={() => void controller.install()}
            >
              {installing ? t('common:updateInstalling') : t('common:downloadAndInstall')}
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
