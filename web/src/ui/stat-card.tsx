import { createContext, useContext, type CSSProperties, type ReactNode } from 'react';
import { cn } from './utils';

/** The looks a stat card can take. */
export type StatCardVariant = 'wash' | 'ledger' | 'block' | 'emboss' | 'bare';

/** The look of every stat card that names none; the shell provides the user's choice. */
export const StatCardVariantContext = createContext<StatCardVariant>('ledger');

/** The tones of a stat card as the red, green and blue parts of `--card-hue`. */
export const STAT_CARD_HUES = {
  gold: '245 158 11',
  accent: '184 134 11',
  green: '16 185 129',
  red: '239 68 68',
  blue: '59 130 246',
  purple: '168 85 247',
  violet: '139 92 246',
  indigo: '99 102 241',
  orange: '249 115 22',
  slate: '100 116 139',
  neutral: '148 130 90',
} as const;

export type StatCardTone = keyof typeof STAT_CARD_HUES;

export interface StatCardProps {
  label: ReactNode;
  value: ReactNode;
  trailing?: ReactNode;
  footer?: ReactNode;
  tone?: StatCardTone;
  /** Overrides the look provided by `StatCardVariantContext`. */
  variant?: StatCardVariant;
  tour?: string;
  className?: string;
}

export function StatCard({ label, value, trailing, footer, tone = 'accent', variant, tour, className }: StatCardProps) {
  const setting = useContext(StatCardVariantContext);
  const style = { '--card-hue': STAT_CARD_HUES[tone] } as CSSProperties;
  return (
    <div
      data-slot="stat-card"
      data-variant={variant ?? setting}
      data-tone={tone}
      data-tour={tour}
      className={cn('bv-stat-card', className)}
      style={style}
    >
      <div className="bv-stat-card-head">
        <span className="bv-stat-card-label">{label}</span>
        {trailing}
      </div>
      <div data-slot="stat-value" className="bv-stat-card-value">
        {value}
      </div>
      {footer !== undefined && <div className="bv-stat-card-footer">{footer}</div>}
    </div>
  );
}
