import { LogOut, Moon, Sun } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { IS_ONLINE } from '../../../edition';
import { useUpdateUserPreferencesMutation } from '../../../api/endpoints/preferences';
import { useAppSelector } from '../../../store/hooks';
import { preferencesOf } from '../../../store/slices/preferences';
import { Avatar, AvatarFallback, AvatarImage } from '../../../ui/avatar';
import {
  DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuLabel, DropdownMenuSeparator, DropdownMenuTrigger,
} from '../../../ui/dropdown-menu';
import { SidebarMenuButton } from '../../../ui/sidebar';
import { useGetCompanyQuery } from '../../company';
import { useSignOut } from '../hooks/useSignOut';
import { access_key, panel_initials, panel_name, type Shown } from '../rules/navigation';
import { CompanyViewSwitcher } from './CompanyViewSwitcher';

function useShown(): (shown: Shown) => string {
  const { t } = useTranslation();
  return (shown) => ('text' in shown ? shown.text : t(shown.key));
}

function UserAvatar({ logo, initials }: { logo: string | null | undefined; initials: string }) {
  return (
    <Avatar className="bv-user-avatar">
      {logo && <AvatarImage src={logo} alt="" />}
      <AvatarFallback>{initials}</AvatarFallback>
    </Avatar>
  );
}

/** The user's button at the foot of the navigation and its menu: who, access, view, theme, sign-out. */
export function UserPanel() {
  const { t } = useTranslation();
  const show = useShown();
  const { name, role } = useAppSelector((s) => s.auth);
  const dark = useAppSelector((s) => preferencesOf(s.preferences)['theme_mode'] === 'dark');
  const { data: company } = useGetCompanyQuery();
  const [savePreferences] = useUpdateUserPreferencesMutation();
  const signOut = useSignOut();
  const shownName = show(panel_name(name, role));
  const initials = show(panel_initials(name, role));

  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <SidebarMenuButton data-slot="user-panel" className="bv-user-panel" tooltip={shownName}>
          <UserAvatar logo={company?.logo_url} initials={initials} />
          <span className="bv-user-panel-name">{shownName}</span>
        </SidebarMenuButton>
      </DropdownMenuTrigger>
      <DropdownMenuContent side="right" align="end" className="bv-user-menu">
        <DropdownMenuLabel className="bv-user-menu-head">
          <UserAvatar logo={company?.logo_url} initials={initials} />
          <span>
            <span className="bv-user-menu-name">{shownName}</span>
            <span className="bv-muted">{t(access_key(role))}</span>
          </span>
        </DropdownMenuLabel>
        {IS_ONLINE && <CompanyViewSwitcher />}
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={() => void savePreferences({ theme_mode: dark ? 'light' : 'dark' })}>
          {dark ? <Sun aria-hidden /> : <Moon aria-hidden />}
          {t(dark ? 'common:lightMode' : 'common:darkMode')}
        </DropdownMenuItem>
        <DropdownMenuItem variant="destructive" onSelect={() => void signOut()}>
          <LogOut aria-hidden />
          {t('common:signOutAction')}
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
