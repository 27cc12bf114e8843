import {
  ArrowLeftRight, Calculator, Factory, FileBarChart, House, Landmark, Settings, UserRound, Users, type LucideIcon,
} from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useLocation } from 'react-router';
import { BrandMark } from '../../../brand/BrandMark';
import { Wordmark } from '../../../brand/Wordmark';
import { useAppSelector } from '../../../store/hooks';
import { selectRole } from '../../../store/slices/auth';
import {
  Sidebar, SidebarContent, SidebarFooter, SidebarGroup, SidebarGroupContent, SidebarHeader, SidebarMenu,
  SidebarMenuButton, SidebarMenuItem, SidebarRail, useSidebar,
} from '../../../ui/sidebar';
import { SETTINGS_ENTRY, is_entry_active, nav_entries, sees_business } from '../rules/navigation';
import { NotificationPanelEntry } from '../../notifications';
import { UserPanel } from './UserPanel';

const ICONS: Readonly<Record<string, LucideIcon>> = {
  '/': House,
  '/workshops': Factory,
  '/accounts': Users,
  '/transactions': ArrowLeftRight,
  '/vault': Landmark,
  '/reports': FileBarChart,
  '/personnel': UserRound,
  '/tools': Calculator,
};

function Entry({ route, label, icon: Icon, active }: { route: string; label: string; icon: LucideIcon; active: boolean }) {
  const { isMobile, setOpenMobile } = useSidebar();
  return (
    <SidebarMenuItem>
      <SidebarMenuButton asChild isActive={active} tooltip={label}>
        <Link to={route} onClick={() => isMobile && setOpenMobile(false)}>
          <Icon aria-hidden />
          <span>{label}</span>
        </Link>
      </SidebarMenuButton>
    </SidebarMenuItem>
  );
}

/** The side navigation: entries by role, the update entry, settings and notifications, the user panel. */
export function AppSidebar({ updateEntry }: { updateEntry?: ReactNode }) {
  const { t } = useTranslation();
  const { pathname } = useLocation();
  const role = useAppSelector(selectRole);
  const { isMobile } = useSidebar();
  return (
    <Sidebar variant="inset" collapsible="icon" label={t('common:pages')}>
      <SidebarHeader>
        <Link to={sees_business(role) ? '/' : '/workshops'} className="bv-sidebar-brand" aria-label={t('glossary:home')}>
          <BrandMark size={28} />
          <Wordmark width={104} className="bv-sidebar-wordmark" />
        </Link>
      </SidebarHeader>
      <SidebarContent>
        <SidebarGroup>
          <SidebarGroupContent>
            <SidebarMenu data-tour="dashboard.sidebar">
              {nav_entries(role).map((e) => (
                <Entry key={e.route} route={e.route} label={t(e.labelKey)} icon={ICONS[e.route] ?? House} active={is_entry_active(e.route, pathname)} />
              ))}
            </SidebarMenu>
          </SidebarGroupContent>
        </SidebarGroup>
      </SidebarContent>
      {updateEntry}
      {!isMobile && (
        <SidebarMenu data-tour="dashboard.notifications">
          {sees_business(role) && (
            <Entry
              route={SETTINGS_ENTRY.route}
              label={t(SETTINGS_ENTRY.labelKey)}
              icon={Settings}
              active={is_entry_active(SETTINGS_ENTRY.route, pathname)}
            />
          )}
          <NotificationPanelEntry />
        </SidebarMenu>
      )}
      <SidebarFooter data-tour="dashboard.userPanel">
        <UserPanel />
      </SidebarFooter>
      <SidebarRail />
    </Sidebar>
  );
}
