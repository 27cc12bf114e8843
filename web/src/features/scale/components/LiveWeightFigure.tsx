import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Weight } from '../../../host/commands';
import { live_figure_text } from '../rules/scaleText';

/** The big live weight: rolling digits, the stability bar and its word, a ping when it settles. */
export function LiveWeightFigure({ reading }: { reading: Weight }) {
  const { t } = useTranslation();
  const text = live_figure_text(reading);
  const wasStable = useRef(reading.stable);
  const [pings, setPings] = useState(0);
  useEffect(() => {
    if (reading.stable && !wasStable.current) setPings((n) => n + 1);
    wasStable.current = reading.stable;
  }, [reading.stable]);
  return (
    <div data-slot="live-weight" data-stable={reading.stable} className="bv-live-weight">
      <div className="bv-live-weight-figure" aria-live="polite">
        <span key={text} className="bv-live-weight-digits" data-slot="live-weight-value">
          {text}
        </span>
        <span className="bv-live-weight-unit">{t('scale:grams')}</span>
      </div>
      <div className={reading.stable ? 'bv-live-weight-bar' : 'bv-live-weight-bar scale-measuring-bar'}>
        {pings > 0 && <span key={pings} className="scale-settle-ping" aria-hidden />}
      </div>
      <span data-slot="live-weight-state">{reading.stable ? t('scale:stable') : t('scale:measuring')}</span>
    </div>
  );
}
