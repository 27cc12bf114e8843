import { formatNumber } from '../domain/numberFormat';

export interface PagerView {
  page: number;
  pages: number;
  atStart: boolean;
  atEnd: boolean;
}

/** Pages of a paged table: at least one; the page is kept within them. */
export function pager_view(total: number, page: number, pageSize: number): PagerView {
  const size = pageSize > 0 ? pageSize : 1;
  const pages = Math.max(1, Math.ceil(Math.max(0, total) / size));
  const current = Math.min(pages, Math.max(1, Math.floor(page) || 1));
  return { page: current, pages, atStart: current <= 1, atEnd: current >= pages };
}

type Translate = (key: string, values?: Record<string, unknown>) => string;

/** "1.250 kayıt" */
export function record_count_text(total: number, t: Translate): string {
  return t('common:recordCount', { total: formatNumber(total, 0) });
}

/** "Sayfa 2 / 7" */
export function page_text(view: PagerView, t: Translate): string {
  return t('common:pageOfPages', { page: view.page, pages: view.pages });
}
