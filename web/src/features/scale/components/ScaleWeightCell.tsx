import { useEffect, useState, type ComponentProps } from 'react';
import { useTranslation } from 'react-i18next';
import { Scale } from 'lucide-react';
import { NumberCell } from '../../../components/NumberCell';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import {
  scaleActions,
  selectActiveReading,
  selectActiveReadingStale,
  selectActiveStatus,
  selectAutoFill,
  selectHasScales,
} from '../../../store/slices/scale';
import { micrograms_text, weightCellMode, type WeightCellDecision } from '../rules/weightCell';

export interface ScaleWeightCellProps extends Omit<ComponentProps<typeof NumberCell>, 'value' | 'onValueChange' | 'decimals'> {
  rowId: string;
  /** The cell's text: a decimal with "." (empty: no weight). */
  value: string;
  onChange: (text: string) => void;
  decimals?: number;
}

function badge_label(d: WeightCellDecision, reason: string | undefined, t: (k: string, v?: Record<string, string>) => string): string {
  if (d.badge === 'scaleOff') return reason ? t('scale:disconnectedReason', { reason }) : t('scale:scaleOff');
  if (d.badge === 'override') return t('scale:backToScale');
  if (d.indicator === 'overload' || d.indicator === 'underload') return t(`scale:${d.indicator}`);
  return t('scale:manualEntry');
}

/** The weight cell of an entry grid, filled from the scale while it has focus and the weight is stable. */
export function ScaleWeightCell({ rowId, value, onChange, decimals = 2, onFocus, onBlur, className, ...rest }: ScaleWeightCellProps) {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const [focused, setFocused] = useState(false);
  const hasScales = useAppSelector((s) => selectHasScales(s.scale));
  const autoFill = useAppSelector((s) => selectAutoFill(s.scale));
  const status = useAppSelector((s) => selectActiveStatus(s.scale));
  const reading = useAppSelector((s) => selectActiveReading(s.scale));
  const stale = useAppSelector((s) => selectActiveReadingStale(s.scale));
  const overridden = useAppSelector((s) => s.scale.manualOverrideRows[rowId] === true);
  const d = weightCellMode({ hasScales, autoFill, status, reading, stale, focused, overridden });

  const applied = d.apply ? micrograms_text(d.apply.micrograms, decimals) : null;
  useEffect(() => {
    if (applied !== null && applied !== value) onChange(applied);
  }, [applied, value, onChange]);

  const reason = status.status === 'disconnected' ? status.reason : undefined;
  const label = d.badge === 'none' ? '' : badge_label(d, reason, t);
  const clickable = d.badge === 'override' || d.badge === 'scale';
  const tone = d.badge === 'scale' && (d.indicator === 'overload' || d.indicator === 'underload') ? 'warning' : d.mode === 'live' ? 'accent' : 'muted';
  const number = value.trim() === '' ? null : Number(value);

  return (
    <span data-slot="scale-weight-cell" data-mode={d.mode} data-indicator={d.indicator} className={['bv-scale-cell', className].filter(Boolean).join(' ')}>
      {d.badge !== 'none' && (
        <button
          type="button"
          tabIndex={-1}
          data-slot="scale-cell-badge"
          data-badge={d.badge}
          data-tone={tone}
          data-pulse={d.indicator === 'measuring' || undefined}
          className="bv-scale-cell-badge"
          title={label}
          aria-label={label}
          disabled={!clickable}
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => dispatch(scaleActions.manualOverrideSet({ rowId, enabled: d.badge !== 'override' }))}
        >
          <Scale aria-hidden size={14} />
        </button>
      )}
      <NumberCell
        {...rest}
        value={Number.isFinite(number) ? number : null}
        decimals={decimals}
        readOnly={d.readOnly || rest.readOnly}
        onValueChange={(n) => onChange(n === null ? '' : String(n))}
        onFocus={(e) => {
          setFocused(true);
          onFocus?.(e);
        }}
        onBlur={(e) => {
          setFocused(false);
          onBlur?.(e);
        }}
      />
    </span>
  );
}
