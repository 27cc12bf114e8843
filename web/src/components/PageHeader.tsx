import type { ComponentProps, ReactNode } from 'react';
import { cn } from '../ui/utils';

export type PageHeaderAccent = 'gold' | 'violet' | 'blue' | 'emerald';

export interface PageHeaderProps extends Omit<ComponentProps<'header'>, 'title'> {
  icon: ReactNode;
  title: ReactNode;
  eyebrow?: ReactNode;
  subtitle?: ReactNode;
  actions?: ReactNode;
  accent?: PageHeaderAccent;
}

/** The head of a page: a tinted icon, an optional eyebrow, the one-line title, a subtitle, actions;
 * a tour target is passed as `data-tour`. */
export function PageHeader({ icon, title, eyebrow, subtitle, actions, accent = 'gold', className, ...props }: PageHeaderProps) {
  return (
    <header data-slot="page-header" data-accent={accent} className={cn('bv-page-header', className)} {...props}>
      <div className="bv-page-header-icon" aria-hidden>
        {icon}
      </div>
      <div className="bv-page-header-text">
        {eyebrow ? <div className="bv-page-header-eyebrow">{eyebrow}</div> : null}
        <h1 className="bv-page-header-title">{title}</h1>
        {subtitle ? <p className="bv-page-header-subtitle">{subtitle}</p> : null}
      </div>
      {actions ? <div className="bv-page-header-actions">{actions}</div> : null}
    </header>
  );
}
