import { PanelLeft } from 'lucide-react';
import { Slot, VisuallyHidden } from 'radix-ui';
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  type ComponentProps,
  type CSSProperties,
  type ReactNode,
} from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from './button';
import { useIsMobile } from './media';
import { Sheet, SheetContent, SheetDescription, SheetTitle } from './sheet';
import { SIDEBAR_WIDTH, SIDEBAR_WIDTH_ICON, SIDEBAR_WIDTH_MOBILE, is_sidebar_shortcut, sidebar_state, type SidebarState } from './sidebarState';
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from './tooltip';
import { cn } from './utils';

interface SidebarContextValue {
  state: SidebarState;
  open: boolean;
  setOpen: (open: boolean) => void;
  openMobile: boolean;
  setOpenMobile: (open: boolean) => void;
  isMobile: boolean;
  toggleSidebar: () => void;
}

const SidebarContext = createContext<SidebarContextValue | null>(null);

export function useSidebar(): SidebarContextValue {
  const context = useContext(SidebarContext);
  if (!context) throw new Error('useSidebar is used outside a SidebarProvider');
  return context;
}

export interface SidebarProviderProps extends ComponentProps<'div'> {
  defaultOpen?: boolean;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}

/** Holds whether the side navigation is open; Ctrl+B or Cmd+B toggles it (the sheet on small screens). */
export function SidebarProvider({ defaultOpen = true, open: openProp, onOpenChange, className, style, children, ...props }: SidebarProviderProps) {
  const isMobile = useIsMobile() ?? false;
  const [openMobile, setOpenMobile] = useState(false);
  const [ownOpen, setOwnOpen] = useState(defaultOpen);
  const open = openProp ?? ownOpen;
  const setOpen = useCallback(
    (next: boolean) => {
      if (onOpenChange) onOpenChange(next);
      if (openProp === undefined) setOwnOpen(next);
    },
    [onOpenChange, openProp],
  );
  const toggleSidebar = useCallback(() => (isMobile ? setOpenMobile((o) => !o) : setOpen(!open)), [isMobile, open, setOpen]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!is_sidebar_shortcut(e)) return;
      e.preventDefault();
      toggleSidebar();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [toggleSidebar]);

  const state = sidebar_state(open);
  const value = useMemo<SidebarContextValue>(
    () => ({ state, open, setOpen, isMobile, openMobile, setOpenMobile, toggleSidebar }),
    [state, open, setOpen, isMobile, openMobile, toggleSidebar],
  );
  const widths = { '--sidebar-width': SIDEBAR_WIDTH, '--sidebar-width-icon': SIDEBAR_WIDTH_ICON, ...style } as CSSProperties;

  return (
    <SidebarContext.Provider value={value}>
      {/* Inside the navigation, tooltips show at once. */}
      <TooltipProvider delayDuration={0}>
        <div data-slot="sidebar-wrapper" className={cn('bv-sidebar-wrapper', className)} style={widths} {...props}>
          {children}
        </div>
      </TooltipProvider>
    </SidebarContext.Provider>
  );
}

export interface SidebarProps extends ComponentProps<'div'> {
  side?: 'left' | 'right';
  variant?: 'sidebar' | 'floating' | 'inset';
  collapsible?: 'offcanvas' | 'icon' | 'none';
  /** Names the navigation when it opens as a sheet on a small screen. */
  label?: string;
}

export function Sidebar({ side = 'left', variant = 'sidebar', collapsible = 'offcanvas', label, className, children, ...props }: SidebarProps) {
  const { t } = useTranslation();
  const { isMobile, state, openMobile, setOpenMobile } = useSidebar();

  if (collapsible === 'none') {
    return (
      <div data-slot="sidebar" className={cn('bv-sidebar-static', className)} {...props}>
        {children}
      </div>
    );
  }

  if (isMobile) {
    return (
      <Sheet open={openMobile} onOpenChange={setOpenMobile}>
        <SheetContent
          data-sidebar="sidebar"
          data-mobile="true"
          side={side}
          showCloseButton={false}
          className="bv-sidebar-sheet"
          style={{ '--sidebar-width': SIDEBAR_WIDTH_MOBILE } as CSSProperties}
        >
          <VisuallyHidden.Root>
            <SheetTitle>{label ?? t('common:pages')}</SheetTitle>
            <SheetDescription />
          </VisuallyHidden.Root>
          <div data-slot="sidebar" data-mobile="true" className="bv-sidebar-inner">
            {children}
          </div>
        </SheetContent>
      </Sheet>
    );
  }

  return (
    <div
      data-slot="sidebar"
      data-state={state}
      data-collapsible={state === 'collapsed' ? collapsible : ''}
      data-variant={variant}
      data-side={side}
      className={cn('bv-sidebar', className)}
    >
      <div data-slot="sidebar-gap" className="bv-sidebar-gap" />
      <div data-slot="sidebar-container" className="bv-sidebar-container" {...props}>
        <div data-slot="sidebar-inner" className="bv-sidebar-inner">
          {children}
        </div>
      </div>
    </div>
  );
}

export function SidebarTrigger({ className, onClick, ...props }: ComponentProps<typeof Button>) {
  const { t } = useTranslation();
  const { toggleSidebar } = useSidebar();
  return (
    <Button
      data-sidebar="trigger"
      variant="ghost"
      size="icon-sm"
      className={cn('bv-sidebar-trigger', className)}
      aria-label={t('common:toggleSidebar')}
      onClick={(e) => {
        onClick?.(e);
        toggleSidebar();
      }}
      {...props}
      data-slot="sidebar-trigger"
    >
      <PanelLeft aria-hidden />
    </Button>
  );
}

/** The thin strip along the navigation's edge; a click on it toggles the navigation. */
export function SidebarRail({ className, ...props }: ComponentProps<'button'>) {
  const { t } = useTranslation();
  const { toggleSidebar } = useSidebar();
  return (
    <button
      type="button"
      data-slot="sidebar-rail"
      aria-label={t('common:toggleSidebar')}
      tabIndex={-1}
      onClick={toggleSidebar}
      title={t('common:toggleSidebar')}
      className={cn('bv-sidebar-rail', className)}
      {...props}
    />
  );
}

export function SidebarInset({ className, ...props }: ComponentProps<'main'>) {
  return <main data-slot="sidebar-inset" className={cn('bv-sidebar-inset', className)} {...props} />;
}

export function SidebarHeader({ className, ...props }: ComponentProps<'div'>) {
  return <div data-slot="sidebar-header" className={cn('bv-sidebar-header', className)} {...props} />;
}

export function SidebarFooter({ className, ...props }: ComponentProps<'div'>) {
  return <div data-slot="sidebar-footer" className={cn('bv-sidebar-footer', className)} {...props} />;
}

export function SidebarContent({ className, ...props }: ComponentProps<'div'>) {
  return <div data-slot="sidebar-content" className={cn('bv-sidebar-content', className)} {...props} />;
}

export function SidebarGroup({ className, ...props }: ComponentProps<'div'>) {
  return <div data-slot="sidebar-group" className={cn('bv-sidebar-group', className)} {...props} />;
}

export function SidebarGroupContent({ className, ...props }: ComponentProps<'div'>) {
  return <div data-slot="sidebar-group-content" className={cn('bv-sidebar-group-content', className)} {...props} />;
}

export function SidebarMenu({ className, ...props }: ComponentProps<'ul'>) {
  return <ul data-slot="sidebar-menu" className={cn('bv-sidebar-menu', className)} {...props} />;
}

export function SidebarMenuItem({ className, ...props }: ComponentProps<'li'>) {
  return <li data-slot="sidebar-menu-item" className={cn('bv-sidebar-menu-item', className)} {...props} />;
}

export interface SidebarMenuButtonProps extends ComponentProps<'button'> {
  asChild?: boolean;
  isActive?: boolean;
  /** Shown beside the entry while the navigation is collapsed to icons. */
  tooltip?: ReactNode;
}

export function SidebarMenuButton({ asChild = false, isActive = false, tooltip, className, ...props }: SidebarMenuButtonProps) {
  const { isMobile, state } = useSidebar();
  const [tipOpen, setTipOpen] = useState(false);
  const Comp = asChild ? Slot.Root : 'button';
  const button = (
    <Comp
      data-slot="sidebar-menu-button"
      data-active={isActive ? 'true' : 'false'}
      aria-current={isActive ? 'page' : undefined}
      className={cn('bv-sidebar-menu-button', className)}
      {...props}
    />
  );
  if (!tooltip) return button;
  // Only collapsed to icons does an entry need its label beside it; otherwise the tooltip never
  // opens, so that it cannot take an Escape meant for the navigation sheet.
  const wanted = state === 'collapsed' && !isMobile;
  return (
    <Tooltip open={wanted && tipOpen} onOpenChange={setTipOpen}>
      <TooltipTrigger asChild>{button}</TooltipTrigger>
      <TooltipContent side="right" align="center">
        {tooltip}
      </TooltipContent>
    </Tooltip>
  );
}
