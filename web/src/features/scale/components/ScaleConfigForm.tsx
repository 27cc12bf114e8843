import { useCallback, useEffect, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { DeviceCandidate, ProtocolInfo, ScaleConfig, SerialPortInfo, SerialSettings, WeightUnit } from '../../../host/commands';
import { Button } from '../../../ui/button';
import { TextInput } from '../../../ui/input';
import { NativeSelect, NativeSelectOption } from '../../../ui/native-select';
import { Switch } from '../../../ui/switch';
import { scaleClient } from '../client';
import {
  BAUD_RATES,
  DEFAULT_SERIAL,
  UNITS,
  formatScaleError,
  port_choices,
  port_label,
  protocol_options,
  validate_scale_config,
  type ConfigFaults,
} from '../rules/scaleText';
import { CandidateEvidence, CandidateReading, VerdictText } from './CandidateParts';

interface Props {
  initial: ScaleConfig;
  protocols: ProtocolInfo[];
  onSave: (config: ScaleConfig) => Promise<boolean>;
  onCancel: () => void;
}

const PARITIES: Array<SerialSettings['parity']> = ['none', 'even', 'odd'];

type TestOutcome = { candidate: DeviceCandidate } | { error: string } | null;

function usePorts(serial: boolean) {
  const { t } = useTranslation();
  const [ports, setPorts] = useState<SerialPortInfo[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const load = useCallback(() => {
    setLoading(true);
    setError(null);
    scaleClient.listPorts().then(
      (list) => {
        setPorts(list);
        setLoading(false);
      },
      (e: unknown) => {
        setPorts([]);
        setError(formatScaleError(e, t));
        setLoading(false);
      },
    );
  }, [t]);
  useEffect(() => {
    if (serial) load();
  }, [serial, load]);
  return { ports, loading, error, load };
}

/** Adding or editing one scale: where it is attached, how it speaks, and a test of the port. */
export function ScaleConfigForm({ initial, protocols, onSave, onCancel }: Props) {
  const { t } = useTranslation();
  const [draft, setDraft] = useState(initial);
  const [faults, setFaults] = useState<ConfigFaults>({});
  const [lineOpen, setLineOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const [testing, setTesting] = useState(false);
  const [outcome, setOutcome] = useState<TestOutcome>(null);
  const transport = draft.transport;
  const serial = transport.type === 'serial';
  const { ports, loading, error, load } = usePorts(serial);
  const port = String(transport.port ?? '');
  const settings = (transport.settings as SerialSettings | undefined) ?? DEFAULT_SERIAL;

  const setTransport = (change: Record<string, unknown>) => setDraft((d) => ({ ...d, transport: { ...d.transport, ...change } }));
  const setSettings = (change: Partial<SerialSettings>) => setTransport({ settings: { ...settings, ...change } });

  const choosePort = (name: string) => {
    setFaults((f) => ({ ...f, port: undefined }));
    const info = ports.find((p) => p.name === name);
    if (info?.kind.type === 'usb') {
      const k = info.kind;
      const hex = (v: string | undefined) => (v ? Number.parseInt(v, 16) : undefined);
      setTransport({ port: name, vid: hex(k.vid), pid: hex(k.pid), ...(k.serialNo ? { serialNo: k.serialNo } : {}) });
    } else setTransport({ port: name });
  };

  const check = (): boolean => {
    const found = validate_scale_config(draft);
    setFaults(found);
    return !found.name && !found.port;
  };

  const save = async (e: FormEvent) => {
    e.preventDefault();
    if (!check()) return;
    setSaving(true);
    // A failed save keeps the form as typed; the panel closes it after a successful one.
    await onSave({ ...draft, name: draft.name.trim() });
    setSaving(false);
  };

  const test = async () => {
    if (!check()) return;
    setTesting(true);
    setOutcome(null);
    try {
      setOutcome({ candidate: await scaleClient.probePort(port, settings) });
    } catch (err) {
      setOutcome({ error: formatScaleError(err, t) });
    }
    setTesting(false);
  };

  const parityName = { none: t('scale:parityNone'), even: t('scale:parityEven'), odd: t('scale:parityOdd') };
  const lineText = `${settings.dataBits}${settings.parity[0]!.toUpperCase()}${settings.stopBits}`;

  return (
    <form data-slot="scale-config-form" className="bv-scale-form" onSubmit={(e) => void save(e)} noValidate>
      <h4>{t('scale:manualTitle')}</h4>
      <p className="bv-muted">{t('scale:manualHint')}</p>
      <label className="bv-scale-field">
        <span>{t('scale:name')}</span>
        <TextInput
          value={draft.name}
          placeholder={t('scale:namePlaceholder')}
          aria-invalid={faults.name ? true : undefined}
          onChange={(e) => {
            setFaults((f) => ({ ...f, name: undefined }));
            setDraft((d) => ({ ...d, name: e.target.value }));
          }}
        />
        {faults.name && <span role="alert">{t(faults.name)}</span>}
      </label>
      {serial ? (
        <>
          <div className="bv-scale-field">
            <label htmlFor={`port-${draft.id}`}>{t('scale:port')}</label>
            <div className="bv-scale-row">
              <NativeSelect id={`port-${draft.id}`} value={port} aria-invalid={faults.port ? true : undefined} onChange={(e) => choosePort(e.target.value)}>
                <NativeSelectOption value="">{t('scale:portPlaceholder')}</NativeSelectOption>
                {port_choices(ports, port).map((p) => (
                  <NativeSelectOption key={p.name} value={p.name}>
                    {port_label(p)}
                  </NativeSelectOption>
                ))}
              </NativeSelect>
              <Button type="button" variant="outline" size="sm" onClick={load} disabled={loading}>
                {t('scale:refreshPorts')}
              </Button>
            </div>
            {faults.port && <span role="alert">{t(faults.port)}</span>}
            {error !== null && <span className="bv-scale-error">{t('scale:portsLoadFailed', { message: error })}</span>}
            {error === null && !loading && ports.length === 0 && <span className="bv-muted">{t('scale:noPorts')}</span>}
          </div>
          <label className="bv-scale-field">
            <span>{t('scale:baudRate')}</span>
            <NativeSelect value={settings.baudRate} onChange={(e) => setSettings({ baudRate: Number(e.target.value) })}>
              {BAUD_RATES.map((b) => (
                <NativeSelectOption key={b} value={b}>
                  {b}
                </NativeSelectOption>
              ))}
            </NativeSelect>
          </label>
        </>
      ) : (
        <p data-slot="scale-hid-path">{`HID · ${String(transport.path ?? '')}`}</p>
      )}
      <label className="bv-scale-field">
        <span>{t('scale:protocol')}</span>
        <NativeSelect value={draft.protocol} onChange={(e) => setDraft((d) => ({ ...d, protocol: e.target.value }))}>
          {protocol_options(draft, protocols).map((p) => (
            <NativeSelectOption key={p.id} value={p.id}>
              {p.id === 'generic-ascii' ? t('scale:protocolAuto') : p.name}
            </NativeSelectOption>
          ))}
        </NativeSelect>
      </label>
      <label className="bv-scale-field">
        <span>{t('scale:defaultUnit')}</span>
        <NativeSelect value={draft.defaultUnit} onChange={(e) => setDraft((d) => ({ ...d, defaultUnit: e.target.value as WeightUnit }))}>
          {UNITS.map((u) => (
            <NativeSelectOption key={u} value={u}>
              {u}
            </NativeSelectOption>
          ))}
        </NativeSelect>
        <span className="bv-muted">{t('scale:defaultUnitHint')}</span>
      </label>
      {serial && (
        <div className="bv-scale-field">
          <Button type="button" variant="link" aria-expanded={lineOpen} onClick={() => setLineOpen((o) => !o)}>
            {lineText} · {[t('scale:dataBits'), t('scale:parity'), t('scale:stopBits')].join(' / ')}
          </Button>
          {lineOpen && (
            <div className="bv-scale-row">
              <label>
                <span>{t('scale:dataBits')}</span>
                <NativeSelect value={settings.dataBits} onChange={(e) => setSettings({ dataBits: Number(e.target.value) })}>
                  {[7, 8].map((n) => (
                    <NativeSelectOption key={n} value={n}>
                      {n}
                    </NativeSelectOption>
                  ))}
                </NativeSelect>
              </label>
              <label>
                <span>{t('scale:parity')}</span>
                <NativeSelect value={settings.parity} onChange={(e) => setSettings({ parity: e.target.value as SerialSettings['parity'] })}>
                  {PARITIES.map((p) => (
                    <NativeSelectOption key={p} value={p}>
                      {parityName[p]}
                    </NativeSelectOption>
                  ))}
                </NativeSelect>
              </label>
              <label>
                <span>{t('scale:stopBits')}</span>
                <NativeSelect value={settings.stopBits} onChange={(e) => setSettings({ stopBits: Number(e.target.value) })}>
                  {[1, 2].map((n) => (
                    <NativeSelectOption key={n} value={n}>
                      {n}
                    </NativeSelectOption>
                  ))}
                </NativeSelect>
              </label>
            </div>
          )}
        </div>
      )}
      <label className="bv-scale-switch">
        <Switch checked={draft.autoConnect} onCheckedChange={(on) => setDraft((d) => ({ ...d, autoConnect: on }))} />
        {t('scale:autoConnect')}
      </label>
      {outcome && <TestResult outcome={outcome} port={port} baud={settings.baudRate} />}
      <div className="bv-scale-actions">
        {serial && (
          <Button type="button" variant="outline" disabled={testing} onClick={() => void test()}>
            {testing ? t('scale:testing') : t('scale:test')}
          </Button>
        )}
        <Button type="submit" disabled={saving}>
          {t('scale:save')}
        </Button>
        <Button type="button" variant="cancel" onClick={onCancel}>
          {t('scale:cancel')}
        </Button>
      </div>
    </form>
  );
}

function TestResult({ outcome, port, baud }: { outcome: NonNullable<TestOutcome>; port: string; baud: number }) {
  const { t } = useTranslation();
  if ('error' in outcome)
    return (
      <p data-slot="scale-test-result" className="bv-scale-error" role="alert">
        {outcome.error}
      </p>
    );
  const c = outcome.candidate;
  return (
    <div data-slot="scale-test-result">
      <p>
        {t('scale:testResult')}: <VerdictText verdict={c.verdict} />
        <CandidateReading candidate={c} />
      </p>
      {c.verdict === 'unknown' && <p className="bv-muted">{t('scale:testNoData', { port, baud })}</p>}
      <CandidateEvidence candidate={c} />
    </div>
  );
}
