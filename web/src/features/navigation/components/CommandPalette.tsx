import { defaultFilter } from 'cmdk';
import { VisuallyHidden } from 'radix-ui';
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { foldForSearch } from '../../../domain/text';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { selectRole } from '../../../store/slices/auth';
import { transactionActions } from '../../../store/slices/transaction';
import { Button } from '../../../ui/button';
import { Command, CommandEmpty, CommandGroup, CommandInput, CommandItem, CommandList, CommandShortcut } from '../../../ui/command';
import { Dialog, DialogContent, DialogDescription, DialogTitle } from '../../../ui/dialog';
import { Kbd } from '../../../ui/kbd';
import { useListAccountsQuery } from '../../accounts';
import { useListPersonnelQuery } from '../../personnel';
import { SHORTCUTS } from '../../shortcuts';
import { useListWorkshopsQuery } from '../../workshops';
import { sees_business } from '../rules/navigation';
import { palette_groups, palette_search_text, type PaletteItem, type PaletteText } from '../rules/palette';

/** Ctrl+K or Cmd+K toggles the palette anywhere. */
export function is_palette_key(e: KeyboardEvent): boolean {
  return e.key.toLowerCase() === 'k' && (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey;
}

// The query is folded like the items' texts, so a typed "İŞLEM" finds what "islem" does.
const filter = (value: string, search: string) => defaultFilter(value, foldForSearch(search));

export interface CommandPaletteProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

export function CommandPalette({ open, onOpenChange }: CommandPaletteProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const dispatch = useAppDispatch();
  const role = useAppSelector(selectRole);
  const business = sees_business(role);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!is_palette_key(e)) return;
      e.preventDefault();
      onOpenChange(!open);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, onOpenChange]);

  const workshops = useListWorkshopsQuery(undefined, { skip: !open }).data ?? [];
  const accounts = useListAccountsQuery({ type: 'ALL', isArchived: false, limit: 10 }, { skip: !open || !business }).data ?? [];
  const staff = useListPersonnelQuery(undefined, { skip: !open || !business }).data ?? [];
  const groups = palette_groups(role, { workshops, accounts, staff }, SHORTCUTS['global.new_transaction'].display);

  const shown = (text: PaletteText) => ('key' in text ? t(text.key) : text.text);
  const choose = (item: PaletteItem) => {
    onOpenChange(false);
    if ('go' in item.run) navigate(item.run.go);
    else dispatch(transactionActions.openWizard(null));
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="bv-palette" showCloseButton={false}>
        <VisuallyHidden.Root>
          <DialogTitle>{t('common:searchOrCommand')}</DialogTitle>
          <DialogDescription />
        </VisuallyHidden.Root>
        <div data-slot="command-palette">
          <Command filter={filter}>
            <CommandInput placeholder={t('common:commandPalettePlaceholder')} autoFocus />
            <CommandList>
              <CommandEmpty>{t('common:noResults')}</CommandEmpty>
              {groups.map((group) => (
                <CommandGroup key={group.heading} heading={t(group.heading)}>
                  {group.items.map((item) => {
                    const label = shown(item.label);
                    const hint = item.hint ? shown(item.hint) : '';
                    return (
                      <CommandItem key={item.id} value={`${item.id} ${palette_search_text([label, hint, item.words])}`} onSelect={() => choose(item)}>
                        <span>{label}</span>
                        {hint && <span className="bv-muted">{hint}</span>}
                        {item.shortcut && <CommandShortcut>{item.shortcut}</CommandShortcut>}
                      </CommandItem>
                    );
                  })}
                </CommandGroup>
              ))}
            </CommandList>
          </Command>
        </div>
      </DialogContent>
    </Dialog>
  );
}

/** The wide header's button that opens the palette. */
export function CommandPaletteButton({ onOpen }: { onOpen: () => void }) {
  const { t } = useTranslation();
  return (
    <Button variant="outline" size="sm" className="bv-palette-button" data-tour="dashboard.commandPalette" onClick={onOpen}>
      <span>{t('common:searchOrCommand')}</span>
      <Kbd>Ctrl+K</Kbd>
    </Button>
  );
}
