import { Trash2 } from 'lucide-react';
import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../../ui/button';
import { TextInput } from '../../../ui/input';
import type { GoldRow } from '../rules/toolsRules';
import { newGoldRow } from '../rules/toolsRules';

export interface GoldRowsProps {
  rows: readonly GoldRow[];
  onChange: (rows: GoldRow[]) => void;
}

/** Weight and fineness rows; Enter walks the fields, then the rows, and adds one after the last. */
export function GoldRows({ rows, onChange }: GoldRowsProps) {
  const { t } = useTranslation();
  const root = useRef<HTMLDivElement>(null);
  const set = (id: string, patch: Partial<GoldRow>) => onChange(rows.map((r) => (r.id === id ? { ...r, ...patch } : r)));
  const focusAt = (index: number) => {
    requestAnimationFrame(() => root.current?.querySelectorAll<HTMLInputElement>('input')[index]?.focus());
  };
  const onEnter = (index: number) => (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    if (index + 1 >= rows.length * 2) {
      onChange([...rows, newGoldRow()]);
    }
    focusAt(index + 1);
  };
  return (
    <div ref={root} className="bv-tools-rows" data-slot="gold-rows">
      {rows.map((r, i) => (
        <div key={r.id} className="bv-tools-row" data-slot="gold-row">
          <label>
            <span>{t('tools:rowGrams')}</span>
            <TextInput
              inputMode="decimal"
              aria-label={t('tools:rowGramsAria', { index: i + 1 })}
              value={r.weight}
              onFocus={(e) => e.currentTarget.select()}
              onChange={(e) => set(r.id, { weight: e.target.value.replace(/[^\d.,]/g, '') })}
              onKeyDown={onEnter(i * 2)}
            />
          </label>
          <label>
            <span>{t('tools:millesimal')}</span>
            <TextInput
              inputMode="decimal"
              value={r.millesimal}
              onFocus={(e) => e.currentTarget.select()}
              onChange={(e) => set(r.id, { millesimal: e.target.value.replace(/[^\d.,]/g, '') })}
              onKeyDown={onEnter(i * 2 + 1)}
            />
          </label>
          <Button type="button" size="sm" variant="ghost" aria-label={t('tools:removeRow')} disabled={rows.length <= 1} onClick={() => onChange(rows.filter((x) => x.id !== r.id))}>
            <Trash2 size={14} />
          </Button>
        </div>
      ))}
    </div>
  );
}
