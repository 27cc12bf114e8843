import { ArrowLeft, ArrowRight, Settings } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useLocation, useNavigate } from 'react-router';
import { PriceTicker } from '../../prices';
import { useAppSelector } from '../../../store/hooks';
import { selectRole } from '../../../store/slices/auth';
import { Button } from '../../../ui/button';
import { useIsMobile } from '../../../ui/media';
import { SidebarTrigger } from '../../../ui/sidebar';
import { sees_business } from '../rules/navigation';

export interface AppHeaderProps {
  /** The page title's key, when the path has one. */
  titleKey: string | null;
  /** The command palette's button (wide screens). */
  paletteButton?: ReactNode;
}

/** The wide header, or below 768 px the small one (none on the paths below /transactions/). */
export function AppHeader({ titleKey, paletteButton }: AppHeaderProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const isMobile = useIsMobile() ?? false;
  const role = useAppSelector(selectRole);
  const back = (
    <Button variant="ghost" size="icon-sm" aria-label={t('common:back')} onClick={() => navigate(-1)}>
      <ArrowLeft aria-hidden />
    </Button>
  );

  if (isMobile) {
    if (pathname.startsWith('/transactions/')) return null;
    return (
      <header data-slot="app-header" data-size="small" className="bv-header">
        <SidebarTrigger />
        {back}
        <span className="bv-header-fill" />
        <PriceTicker />
        <span className="bv-header-fill" />
        {sees_business(role) && (
          <Button asChild variant="ghost" size="icon-sm" aria-label={t('glossary:settings')}>
            <Link to="/settings">
              <Settings aria-hidden />
            </Link>
          </Button>
        )}
      </header>
    );
  }

  return (
    <header data-slot="app-header" data-size="wide" className="bv-header">
      <SidebarTrigger />
      {back}
      <Button variant="ghost" size="icon-sm" aria-label={t('common:next')} onClick={() => navigate(1)}>
        <ArrowRight aria-hidden />
      </Button>
      {titleKey && <h1 className="bv-page-title">{t(titleKey)}</h1>}
      <span className="bv-header-fill" />
      {paletteButton}
      <span className="bv-header-fill" />
      <PriceTicker />
    </header>
  );
}
