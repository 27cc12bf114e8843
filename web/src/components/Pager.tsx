import { ChevronLeft, ChevronRight, ChevronsLeft, ChevronsRight } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '../ui/button';
import { NativeSelect, NativeSelectOption } from '../ui/native-select';
import { cn } from '../ui/utils';
import { page_text, pager_view, record_count_text } from './pager';

export interface PagerProps {
  total: number;
  page: number;
  pageSize: number;
  onPageChange: (page: number) => void;
  /** The page sizes offered; the size select shows only when given. */
  pageSizes?: readonly number[];
  onPageSizeChange?: (size: number) => void;
  className?: string;
}

/** The pager of a paged table: the total, the page size, "Sayfa n / m" and four buttons. */
export function Pager({ total, page, pageSize, onPageChange, pageSizes, onPageSizeChange, className }: PagerProps) {
  const { t } = useTranslation();
  const view = pager_view(total, page, pageSize);
  return (
    <div data-slot="pager" className={cn('bv-pager', className)}>
      <span className="bv-pager-total">{record_count_text(total, t)}</span>
      {pageSizes && pageSizes.length > 0 && (
        <label className="bv-pager-size">
          <span>{t('common:rowCount')}</span>
          <NativeSelect size="sm" value={String(pageSize)} onChange={(e) => onPageSizeChange?.(Number(e.target.value))}>
            {pageSizes.map((s) => (
              <NativeSelectOption key={s} value={String(s)}>
                {s}
              </NativeSelectOption>
            ))}
          </NativeSelect>
        </label>
      )}
      <span className="bv-pager-page">{page_text(view, t)}</span>
      <div className="bv-pager-buttons">
        <Button variant="outline" size="icon-sm" data-action="first" aria-label={t('common:firstPage')} disabled={view.atStart} onClick={() => onPageChange(1)}>
          <ChevronsLeft aria-hidden />
        </Button>
        <Button variant="outline" size="icon-sm" data-action="previous" aria-label={t('common:previousPage')} disabled={view.atStart} onClick={() => onPageChange(view.page - 1)}>
          <ChevronLeft aria-hidden />
        </Button>
        <Button variant="outline" size="icon-sm" data-action="next" aria-label={t('common:nextPage')} disabled={view.atEnd} onClick={() => onPageChange(view.page + 1)}>
          <ChevronRight aria-hidden />
        </Button>
        <Button variant="outline" size="icon-sm" data-action="last" aria-label={t('common:lastPage')} disabled={view.atEnd} onClick={() => onPageChange(view.pages)}>
          <ChevronsRight aria-hidden />
        </Button>
      </div>
    </div>
  );
}
