import type { ReactNode } from 'react';
import { Progress } from '../../../ui/progress';
import { percent } from '../rules/setupRules';

/** How far a search has come: a line of text over a bar at the rounded percentage. */
export function SearchProgress({ scanned, total, children }: { scanned: number; total: number; children: ReactNode }) {
  return (
    <div className="bv-search-progress" data-slot="search-progress">
      <span>{children}</span>
      <Progress value={percent(scanned, total)} />
    </div>
  );
}
