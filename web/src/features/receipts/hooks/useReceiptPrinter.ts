// The printer a receipt goes to, chosen the same way for its layout, its preview and its bytes.
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppSelector } from '../../../store/hooks';
import { useListPrinterConfigsQuery } from '../../settings';
import { choose_printer, type ChosenPrinter, type StoredPrinter } from '../rules/printing';

export function useReceiptPrinter(active: boolean): { chosen: ChosenPrinter | null; runDotWidth: number } {
  const { t } = useTranslation();
  const { preferBle, savedDevice, runDotWidth } = useAppSelector((s) => s.printer);
  const { data: stored } = useListPrinterConfigsQuery(undefined, { skip: !active });
  const chosen = useMemo(
    // The service keeps the interface's own keys (font template, feed lines) beside the host's.
    () => choose_printer((stored ?? []) as unknown as StoredPrinter[], savedDevice, preferBle, runDotWidth, { t }),
    [stored, savedDevice, preferBle, runDotWidth, t],
  );
  return { chosen, runDotWidth };
}
