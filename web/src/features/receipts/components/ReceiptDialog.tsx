import '../receipts.css';
import { useTranslation } from 'react-i18next';
import { Button } from '../../../ui/button';
import { useAppDispatch } from '../../../store/hooks';
import { receiptActions } from '../../../store/slices/receipt';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../../ui/dialog';
import { SHORTCUTS, useShortcut } from '../../shortcuts';
import { fromTour, useTour } from '../../tours';
import { useReceiptOutput } from '../hooks/useReceiptOutput';

export interface ReceiptDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  printTitle: string;
  printLabel?: string;
  /** Shared images carry the account's name when the receipt is an account's. */
  accountName?: string | null;
}

/** Preview, printing and sharing of the receipt in the receipt slice. */
export function ReceiptDialog({ open, onOpenChange, title, printTitle, printLabel, accountName }: ReceiptDialogProps) {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const { markup, previewSvg, print, share, sharing } = useReceiptOutput(open, printTitle, accountName);
  // The receipt lives in the slice while it is shown; closing drops it.
  const close = (next: boolean) => {
    if (!next) dispatch(receiptActions.clearReceiptData());
    onOpenChange(next);
  };
  // Its anchors are the drawn receipt and its buttons: no tour over an empty dialog.
  useTour('receipt', { enabled: open && !!markup });
  useShortcut(SHORTCUTS['receipt.print'].combination, () => void print(), { enabled: open && !!markup, scope: 'overlay', allowInInputs: true });
  useShortcut('Escape', () => close(false), { enabled: open, scope: 'overlay', allowInInputs: true });

  return (
    <Dialog open={open} onOpenChange={close}>
      <DialogContent
        data-dialog="receipt"
        className="bv-receipt-dialog"
        // The tour's buttons stand outside the dialog; using them must not close it.
        onInteractOutside={(e) => {
          if (fromTour(e.target)) e.preventDefault();
        }}
      >
        <DialogHeader>
          <DialogTitle>{t('receipt:preview')}</DialogTitle>
          <DialogDescription>
            {title} · {printTitle}
          </DialogDescription>
        </DialogHeader>
        <div data-tour="receipt.preview" data-slot="receipt-preview" className="bv-receipt-preview">
          {!markup ? (
            <p className="bv-muted">{t('receipt:dataNotFound')}</p>
          ) : previewSvg ? (
            <img alt={printTitle} src={`data:image/svg+xml;charset=utf-8,${encodeURIComponent(previewSvg)}`} />
          ) : null}
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" data-tour="receipt.share" disabled={!markup || sharing} onClick={() => void share()}>
            {sharing ? t('receipt:sharing') : t('common:share')}
          </Button>
          <Button type="button" data-tour="receipt.print" disabled={!markup} onClick={() => void print()}>
            {printLabel ?? t('common:print')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
