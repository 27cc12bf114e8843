import { Check, ChevronsUpDown } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../ui/button';
import { Command, CommandEmpty, CommandGroup, CommandInput, CommandItem, CommandList } from '../ui/command';
import { Popover, PopoverContent, PopoverTrigger } from '../ui/popover';
import { cn } from '../ui/utils';
import { type SearchableOption, filter_options, group_options, next_choice } from './searchableSelect';

export interface SearchableSelectProps<V extends string> {
  options: readonly SearchableOption<V>[];
  value: V | null | undefined;
  onChange: (value: V | null) => void;
  placeholder?: string;
  searchPlaceholder?: string;
  emptyText?: string;
  /** When given, the caller filters by the search text itself and its options are shown as they come. */
  onSearchChange?: (search: string) => void;
  disabled?: boolean;
  className?: string;
  id?: string;
  'aria-invalid'?: boolean;
  'aria-label'?: string;
  /** Set to hold the list's open state outside (the list may then open without a click). */
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}

/** A button showing the chosen option that opens a searchable list of the options by group. */
export function SearchableSelect<V extends string>({
  options,
  value,
  onChange,
  placeholder,
  searchPlaceholder = 'Ara...',
  emptyText,
  onSearchChange,
  disabled,
  className,
  id,
  'aria-invalid': invalid,
  'aria-label': ariaLabel,
  open: heldOpen,
  onOpenChange,
}: SearchableSelectProps<V>) {
  const { t } = useTranslation();
  const [ownOpen, setOwnOpen] = useState(false);
  const open = heldOpen ?? ownOpen;
  const setOpen = (next: boolean) => {
    setOwnOpen(next);
    onOpenChange?.(next);
  };
  const [search, setSearch] = useState('');
  const chosen = options.find((o) => o.value === value);
  const shown = onSearchChange ? options : filter_options(options, search);

  return (
    <Popover
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (!next && search !== '') {
          setSearch('');
          onSearchChange?.('');
        }
      }}
    >
      <PopoverTrigger asChild>
        <Button
          id={id}
          variant="outline"
          role="combobox"
          aria-expanded={open}
          aria-invalid={invalid}
          aria-label={ariaLabel}
          disabled={disabled}
          data-empty={chosen ? 'false' : 'true'}
          className={cn('bv-searchable-select', className)}
          data-role="searchable-select"
        >
          {chosen?.icon}
          <span className="bv-searchable-select-label">{chosen ? chosen.label : (placeholder ?? t('common:choose'))}</span>
          <ChevronsUpDown className="bv-searchable-select-chevron" aria-hidden />
        </Button>
      </PopoverTrigger>
      <PopoverContent className="bv-searchable-select-popover" align="start">
        <Command shouldFilter={false}>
          <CommandInput
            placeholder={searchPlaceholder}
            value={search}
            onValueChange={(s) => {
              setSearch(s);
              onSearchChange?.(s);
            }}
          />
          <CommandList>
            <CommandEmpty>{emptyText ?? t('common:noResults')}</CommandEmpty>
            {group_options(shown).map((g) => (
              <CommandGroup key={g.group ?? ''} heading={g.group}>
                {g.options.map((o) => (
                  <CommandItem
                    key={o.value}
                    value={o.value}
                    data-value={o.value}
                    data-checked={o.value === value ? 'true' : 'false'}
                    onSelect={() => {
                      onChange(next_choice(value, o.value));
                      setOpen(false);
                      setSearch('');
                    }}
                  >
                    {o.icon}
                    <span>{o.label}</span>
                    <Check className="bv-searchable-select-check" aria-hidden data-visible={o.value === value ? 'true' : 'false'} />
                  </CommandItem>
                ))}
              </CommandGroup>
            ))}
          </CommandList>
        </Command>
      </PopoverContent>
    </Popover>
  );
}
