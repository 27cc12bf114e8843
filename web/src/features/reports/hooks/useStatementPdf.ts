import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PRODUCT_NAME } from '../../../appConfig';
import { BRAND_MARK_CORNER_RADIUS, BRAND_MARK_VIEWBOX, spiral_points_attribute } from '../../../brand/brandMark';
import { vost_host } from '../../../host/vostHost';
import { translator } from '../../../i18n';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { type StatementPdfInput, statementPdfData } from '../rules/statementPdf';
import { PdfSaveError, savePdf } from '../rules/savePdf';
import { statementFileName } from '../rules/statement';

export type StatementPdfRequest = Omit<StatementPdfInput, 'mark' | 'productName' | 't' | 'rows'> & {
  /** The cells, made when the PDF is asked for. */
  rows: () => Promise<StatementPdfInput['rows']>;
};

/** Makes the statement's PDF and saves it; `busy` while that runs. */
export function useStatementPdf() {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const save = async (request: StatementPdfRequest) => {
    setBusy(true);
    try {
      const rows = await request.rows();
      const data = statementPdfData({
        ...request,
        rows,
        productName: PRODUCT_NAME,
        mark: { viewBox: BRAND_MARK_VIEWBOX, cornerRadius: BRAND_MARK_CORNER_RADIUS, points: spiral_points_attribute() },
        t: translator,
      });
      const { render_statement_pdf } = await import('../../../pdf/renderStatementPdf');
      const blob = await render_statement_pdf(data);
      const outcome = await savePdf(blob, statementFileName(request.accountName, new Date()), vost_host(), {
        convertFailed: t('reports:pdfConvertFailed'),
        readFailed: t('reports:pdfReadFailed'),
      });
      if (outcome.kind === 'saved') show_toast('success', t('reports:pdfSaved', { path: outcome.path }));
    } catch (error) {
      console.error('Statement PDF save failed:', error);
      if (error instanceof PdfSaveError) show_toast('error', error.message);
      else show_error_toast(error, t('reports:pdfSaveFailed'));
    } finally {
      setBusy(false);
    }
  };
  return { save, busy };
}
