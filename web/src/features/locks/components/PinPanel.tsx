import { Lock } from 'lucide-react';
import type { ReactNode } from 'react';
import type { PinFlow } from '../hooks/usePinFlow';
import { PinPad } from './PinPad';
import { PinResetControls } from './PinResetControls';

/** The lock icon, a heading and text, the pad while no reset runs, and the reset controls. */
export function PinPanel({ flow, heading, text }: { flow: PinFlow; heading: ReactNode; text: ReactNode }) {
  return (
    <div data-slot="pin-panel" className="bv-pin-panel">
      <Lock aria-hidden className="bv-pin-lock" />
      {heading}
      {text}
      {flow.reset.stage === 'idle' && (
        <PinPad onComplete={flow.onComplete} error={flow.error} busy={flow.busy} clearCounter={flow.clearCounter} />
      )}
      <PinResetControls reset={flow.reset} />
    </div>
  );
}
