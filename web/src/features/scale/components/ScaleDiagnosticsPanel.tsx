import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { DiagnosticEntry } from '../../../host/commands';
import { Button } from '../../../ui/button';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { scaleClient, subscribeScaleEvents } from '../client';
import { append_diagnostic, diagnostic_time, diagnostics_copy_text, formatScaleError } from '../rules/scaleText';

/** The raw traffic of one scale: what was stored, and live rows while watching. */
export function ScaleDiagnosticsPanel({ scaleId }: { scaleId: string }) {
  const { t } = useTranslation();
  const [entries, setEntries] = useState<DiagnosticEntry[]>([]);
  const [live, setLive] = useState(false);
  const listRef = useRef<HTMLOListElement>(null);

  useEffect(() => {
    let open = true;
    setEntries([]);
    scaleClient.diagnostics(scaleId).then(
      (stored) => open && setEntries(stored),
      (e: unknown) => open && show_error_toast(formatScaleError(e, t)),
    );
    return () => {
      open = false;
    };
  }, [scaleId, t]);

  useEffect(() => {
    if (!live) return undefined;
    const dispose = subscribeScaleEvents({
      diagnostic: ({ scaleId: id, ...entry }) => {
        if (id === scaleId) setEntries((list) => append_diagnostic(list, entry));
      },
    });
    scaleClient.setDiagnosticsStreaming(scaleId, true).catch((e: unknown) => show_error_toast(formatScaleError(e, t)));
    return () => {
      dispose();
      scaleClient.setDiagnosticsStreaming(scaleId, false).catch(() => {});
    };
  }, [live, scaleId, t]);

  useLayoutEffect(() => {
    const list = listRef.current;
    if (live && list) list.scrollTop = list.scrollHeight;
  }, [entries, live]);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(diagnostics_copy_text(entries));
      show_toast('success', t('scale:diagnosticsCopied'));
    } catch (e) {
      show_error_toast(e instanceof Error ? e.message : t('scale:errIo'));
    }
  };

  return (
    <section data-slot="scale-diagnostics" className="bv-scale-diagnostics">
      <h4>{t('scale:diagnostics')}</h4>
      <p className="bv-muted">{t('scale:diagnosticsHint')}</p>
      <div className="bv-scale-actions">
        <Button type="button" size="sm" variant="outline" aria-pressed={live} onClick={() => setLive((l) => !l)}>
          {live ? t('scale:diagnosticsStop') : t('scale:diagnosticsStart')}
        </Button>
        <Button type="button" size="sm" variant="ghost" disabled={entries.length === 0} onClick={() => void copy()}>
          {t('scale:diagnosticsCopy')}
        </Button>
      </div>
      {entries.length === 0 ? (
        <p className="bv-muted">{t('scale:diagnosticsEmpty')}</p>
      ) : (
        <ol ref={listRef} className="bv-scale-diag-list" data-slot="scale-diagnostic-rows">
          {entries.map((e, i) => (
            <li key={i} data-slot="scale-diagnostic-row">
              <time>{diagnostic_time(e.at)}</time>
              <span className="bv-scale-dir" data-direction={e.direction.toLowerCase()}>
                {e.direction.toUpperCase()}
              </span>
              <span className="bv-scale-ascii">{e.ascii}</span>
              <span className="bv-scale-hex bv-muted">{e.hex}</span>
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}
