import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { PrinterConnection } from '../../../host/commands';
import { Button } from '../../../ui/button';
import { Dialog, DialogContent, DialogDescription, DialogTitle } from '../../../ui/dialog';
import { TextInput } from '../../../ui/input';
import { Switch } from '../../../ui/switch';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { usePrinterSave } from '../hooks/usePrinterSave';
import { native_message, printerNative } from '../native';
import { INITIAL_PAPER_FORM, PRESETS, build_setup, dot_width_valid, form_dot_width, preset_label, type PaperForm } from '../rules/printerRules';
import { ConnectionStep, type ConnectionKind } from './ConnectionSteps';

const KINDS: Array<{ kind: ConnectionKind; label: string; hint: string; recommended?: boolean }> = [
  { kind: 'system', label: 'settings:windowsPrinterSystem', hint: 'settings:windowsPrinterHint', recommended: true },
  { kind: 'usb', label: '', hint: 'settings:usbConnHint' },
  { kind: 'serial', label: 'settings:serialPort', hint: 'settings:serialConnHint' },
  { kind: 'tcp', label: 'settings:ethernetWifi', hint: 'settings:networkConnHint' },
  { kind: 'ble', label: '', hint: 'settings:bluetoothScanHint' },
];
const PLAIN_KIND_NAMES: Partial<Record<ConnectionKind, string>> = { usb: 'USB', ble: 'Bluetooth' };

function new_id(): string {
  return globalThis.crypto.randomUUID();
}

function PaperStep({ connection, onBack, onSaved }: { connection: PrinterConnection; onBack: () => void; onSaved: () => void }) {
  const { t } = useTranslation();
  const [form, setForm] = useState<PaperForm>(INITIAL_PAPER_FORM);
  const [identity] = useState(() => ({ id: new_id(), createdAt: new Date().toISOString() }));
  const [busy, setBusy] = useState(false);
  const save = usePrinterSave();
  const set = (change: Partial<PaperForm>) => setForm((f) => ({ ...f, ...change }));
  const width = form_dot_width(form);
  const setup = build_setup(form, connection, identity.id, identity.createdAt);

  const test = async () => {
    if (!setup) return;
    try {
      await printerNative.testPage(setup);
      show_toast('success', t('settings:testPageSent'));
    } catch (e) {
      show_error_toast(t('settings:testFailed', { message: native_message(e) }));
    }
  };
  const submit = async () => {
    if (!setup) return;
    setBusy(true);
    const saved = await save(setup);
    setBusy(false);
    if (saved) onSaved();
  };

  return (
    <form data-slot="printer-paper-step" className="bv-printer-step" onSubmit={(e) => (e.preventDefault(), void submit())} noValidate>
      <label className="bv-printer-field">
        <span>{t('settings:printerName')}</span>
        <TextInput value={form.name} required placeholder={t('settings:frontPrinter')} onChange={(e) => set({ name: e.target.value })} />
      </label>
      <div className="bv-printer-row" role="radiogroup">
        {PRESETS.map((p) => (
          <Button key={p} type="button" size="sm" variant={form.preset === p ? 'default' : 'outline'} role="radio" aria-checked={form.preset === p} onClick={() => set({ preset: p })}>
            {preset_label(p, t)}
          </Button>
        ))}
      </div>
      <label className="bv-printer-field">
        <span>{t('settings:codepageLabel')}</span>
        <TextInput value={form.codepage} inputMode="numeric" placeholder="61" onChange={(e) => set({ codepage: e.target.value })} />
        <span className="bv-muted">{t('settings:codepageHint')}</span>
      </label>
      <label className="bv-printer-field">
        <span>{t('settings:feedBeforeCut')}</span>
        <TextInput value={form.feedLines} inputMode="numeric" onChange={(e) => set({ feedLines: e.target.value })} />
        <span className="bv-muted">{t('settings:feedHint')}</span>
      </label>
      {form.preset === 'custom' && (
        <div className="bv-printer-row">
          <label className="bv-printer-field">
            <span>{t('settings:paperWidthMm')}</span>
            <TextInput value={form.paperMm} inputMode="numeric" aria-invalid={width === null ? true : undefined} onChange={(e) => set({ paperMm: e.target.value })} />
          </label>
          <label className="bv-printer-field">
            <span>{t('settings:printerDpi')}</span>
            <TextInput value={form.dpi} inputMode="numeric" aria-invalid={width === null ? true : undefined} onChange={(e) => set({ dpi: e.target.value })} />
          </label>
        </div>
      )}
      <p data-slot="printer-dot-width">
        {t('settings:calculatedDotWidth')}:{' '}
        {width !== null && dot_width_valid(width) ? t('settings:dotWidthLabel', { dots: width, bytes: width / 8 }) : t('settings:mustBeMultipleOfEight')}
      </p>
      <label className="bv-printer-switch">
        <Switch checked={form.autoCut} onCheckedChange={(on) => set({ autoCut: on })} />
        <span>
          {t('settings:autoCut')}
          <span className="bv-muted">{t('settings:autoCutHint')}</span>
        </span>
      </label>
      <div className="bv-printer-actions">
        <Button type="button" variant="outline" onClick={onBack}>
          {t('common:back')}
        </Button>
        <Button type="button" variant="outline" disabled={!setup} onClick={() => void test()}>
          {t('settings:runTestPrint')}
        </Button>
        <Button type="submit" disabled={!setup || busy}>
          {t('common:save')}
        </Button>
      </div>
    </form>
  );
}

/** Adding a printer in three steps: its kind, its connection, then paper and a test. */
export function AddPrinterDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { t } = useTranslation();
  const [step, setStep] = useState<1 | 2 | 3>(1);
  const [kind, setKind] = useState<ConnectionKind | null>(null);
  const [connection, setConnection] = useState<PrinterConnection | null>(null);
  const change = (next: boolean) => {
    if (!next) {
      setStep(1);
      setKind(null);
      setConnection(null);
    }
    onOpenChange(next);
  };
  const steps = [t('settings:connectionType'), t('settings:configure'), t('settings:paperAndTest')];
  return (
    <Dialog open={open} onOpenChange={change}>
      <DialogContent data-dialog="add-printer" className="bv-printer-dialog">
        <DialogTitle>{t('settings:addPrinter')}</DialogTitle>
        <ol className="bv-printer-steps">
          {steps.map((label, i) => (
            <li key={label} aria-current={step === i + 1 ? 'step' : undefined}>
              {i + 1}. {label}
            </li>
          ))}
        </ol>
        {step === 1 && (
          <>
            <DialogDescription>{t('settings:choosePrinterConnType')}</DialogDescription>
            <div className="bv-printer-kinds">
              {KINDS.map((k) => (
                <button
                  key={k.kind}
                  type="button"
                  data-kind={k.kind}
                  className="bv-printer-kind"
                  onClick={() => {
                    setKind(k.kind);
                    setStep(2);
                  }}
                >
                  <strong>{k.label ? t(k.label) : PLAIN_KIND_NAMES[k.kind]}</strong>
                  {k.recommended && <span className="bv-badge bv-badge-soft">{t('settings:recommended')}</span>}
                  <span className="bv-muted">{t(k.hint)}</span>
                </button>
              ))}
            </div>
          </>
        )}
        {step === 2 && kind && (
          <ConnectionStep
            kind={kind}
            onBack={() => setStep(1)}
            onNext={(c) => {
              setConnection(c);
              setStep(3);
            }}
          />
        )}
        {step === 3 && connection && <PaperStep connection={connection} onBack={() => setStep(2)} onSaved={() => change(false)} />}
      </DialogContent>
    </Dialog>
  );
}
