import type { CSSProperties, ReactNode } from 'react';
import { pill_indicator } from './indicator';
import { cn } from './utils';

export interface PillTab {
  key: string;
  label: ReactNode;
  icon?: ReactNode;
  badge?: number;
  tour?: string;
}

export interface PillTabsProps {
  tabs: readonly PillTab[];
  active: string | null | undefined;
  onChange: (key: string) => void;
  fullWidth?: boolean;
  centered?: boolean;
  /** One indicator slides under the active tab instead of each tab marking itself. */
  sliding?: boolean;
  className?: string;
}

export function PillTabs({ tabs, active, onChange, fullWidth = false, centered = false, sliding = false, className }: PillTabsProps) {
  const indicator = pill_indicator(
    tabs.map((t) => t.key),
    active,
  );
  const style = sliding
    ? ({ '--bv-indicator-width': `${indicator.widthPercent}%`, '--bv-indicator-offset': `${indicator.offsetPercent}%` } as CSSProperties)
    : undefined;
  return (
    <div
      data-slot="pill-tabs"
      data-full-width={fullWidth ? 'true' : 'false'}
      data-centered={centered ? 'true' : 'false'}
      data-sliding={sliding ? 'true' : 'false'}
      className={cn('bv-pill-tabs', className)}
      style={style}
    >
      {sliding && <span className="bv-pill-tabs-indicator" data-slot="pill-tabs-indicator" aria-hidden />}
      {tabs.map((tab, i) => {
        const on = i === indicator.index && (sliding || tab.key === active);
        return (
          <button
            key={tab.key}
            type="button"
            data-slot="pill-tab"
            data-active={on ? 'true' : 'false'}
            data-tour={tab.tour}
            aria-pressed={on}
            className="bv-pill-tab"
            onClick={() => onChange(tab.key)}
          >
            {tab.icon}
            <span>{tab.label}</span>
            {tab.badge !== undefined && tab.badge !== 0 && <span className="bv-pill-tab-badge">{tab.badge}</span>}
          </button>
        );
      })}
    </div>
  );
}
