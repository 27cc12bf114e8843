import type { PinMode } from '../../../domain/pin';
import { Dialog, DialogContent, DialogDescription, DialogTitle } from '../../../ui/dialog';
import { usePinFlow } from '../hooks/usePinFlow';
import { PinPanel } from './PinPanel';
import '../locks.css';

export interface BalancePinDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  mode: PinMode;
  onSuccess: () => void;
}

export function BalancePinDialog({ open, onOpenChange, mode, onSuccess }: BalancePinDialogProps) {
  const flow = usePinFlow(
    mode,
    () => {
      onSuccess();
      onOpenChange(false);
    },
    open,
  );
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="bv-pin-dialog">
        <div data-slot="balance-pin-dialog">
          <PinPanel flow={flow} heading={<DialogTitle>{flow.title}</DialogTitle>} text={<DialogDescription>{flow.subtitle}</DialogDescription>} />
        </div>
      </DialogContent>
    </Dialog>
  );
}
