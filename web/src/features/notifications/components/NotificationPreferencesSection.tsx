import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { NotificationPreference } from '../../../domain/records';
import { notifTypeDescription, notifTypeLabel } from '../../../domain/labels';
import { IS_ONLINE } from '../../../edition';
import { translator } from '../../../i18n';
import { Button } from '../../../ui/button';
import { TextInput } from '../../../ui/input';
import { Switch } from '../../../ui/switch';
import { show_toast } from '../../../ui/toast';
import { useGetMeQuery } from '../../auth';
import { useGetNotificationPreferencesQuery, useUpdateNotificationPreferenceMutation } from '../api';
import { PREFERENCE_GROUPS, type PreferenceGroup, THRESHOLDS, type ThresholdKey, preferenceGroup, thresholdDigits, thresholdToSave } from '../rules/panel';
import '../notifications.css';

const GROUP_TEXTS: Readonly<Record<Exclude<PreferenceGroup, 'other'>, { title: string; hint: string }>> = {
  account: { title: 'settings:notifGroupAccount', hint: 'settings:accountNotifHint' },
  workshop: { title: 'settings:notifGroupWorkshop', hint: 'settings:workshopNotifHint' },
  system: { title: 'settings:notifGroupSystem', hint: 'settings:systemNotifHint' },
  subcompany: { title: 'settings:notifGroupSubcompany', hint: 'settings:subcompanyNotifyHint' },
};

const EDITORS: ReadonlyArray<{ key: ThresholdKey; flag: 'has_threshold_days' | 'has_min_grams' | 'has_overdue_days'; label: string; unit: string }> = [
  { key: 'threshold_days', flag: 'has_threshold_days', label: 'settings:thresholdPeriod', unit: 'settings:daysUnit' },
  { key: 'min_grams', flag: 'has_min_grams', label: 'settings:minGramThreshold', unit: 'settings:gramsUnit' },
  { key: 'overdue_days', flag: 'has_overdue_days', label: 'settings:delayLabel', unit: 'settings:daysUnit' },
];

type Pref = NotificationPreference;

function configOf(p: Pref): Partial<Record<ThresholdKey, number>> {
  return p.config ?? {};
}

function ThresholdEditor({ pref, editor, onSave }: { pref: Pref; editor: (typeof EDITORS)[number]; onSave: (value: number) => void }) {
  const { t } = useTranslation();
  const current = configOf(pref)[editor.key] ?? THRESHOLDS[editor.key].fallback;
  const [typed, setTyped] = useState(String(current));
  // A change of the preference (saved here or elsewhere) replaces what was typed.
  useEffect(() => setTyped(String(current)), [current]);
  const value = thresholdToSave(editor.key, typed, current);
  const id = `pref-${pref.type}-${editor.key}`;
  return (
    <div className="bv-pref-threshold">
      <label htmlFor={id}>{t(editor.label)}</label>
      <TextInput
        id={id}
        inputMode="numeric"
        value={typed}
        onChange={(e) => setTyped(thresholdDigits(e.target.value))}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && value !== null) onSave(value);
        }}
        className="bv-pref-input"
      />
      <span>{t(editor.unit)}</span>
      <Button size="sm" variant="outline" disabled={value === null} onClick={() => value !== null && onSave(value)}>
        {t('common:save')}
      </Button>
    </div>
  );
}

/** The notification preferences, grouped; on and off, and the thresholds a type has. */
export function NotificationPreferencesSection() {
  const { t } = useTranslation();
  const { data = [] } = useGetNotificationPreferencesQuery();
  const { data: me } = useGetMeQuery();
  const [update] = useUpdateNotificationPreferenceMutation();
  const prefs = data as Pref[];
  const save = (p: Pref, change: { enabled?: boolean; config?: Partial<Record<ThresholdKey, number>> }) => {
    update({
      type: p.type,
      enabled: change.enabled ?? p.enabled,
      os_notification: p.os_notification === true,
      config: { ...configOf(p), ...change.config },
    })
      .unwrap()
      .then(() => show_toast('success', t('settings:notifSettingUpdated')))
      .catch(() => show_toast('error', t('settings:notifSettingUpdateFailed')));
  };
  const groups = PREFERENCE_GROUPS.filter((g) => g !== 'subcompany' || (IS_ONLINE && me?.is_main === true));
  return (
    <section className="bv-pref-section" data-section="notifications" aria-labelledby="pref-notifications-title">
      <h2 id="pref-notifications-title">{t('settings:notificationsTitle')}</h2>
      <p>{t('settings:notificationsHint')}</p>
      {prefs.length === 0 ? (
        <p className="bv-report-empty">{t('settings:noNotificationSetting')}</p>
      ) : (
        groups.map((g) => {
          const members = prefs.filter((p) => preferenceGroup(p.group) === g);
          if (members.length === 0 || g === 'other') return null;
          return (
            <div key={g} className="bv-pref-group" data-group={g}>
              <h3>{t(GROUP_TEXTS[g].title)}</h3>
              <p className="bv-pref-hint">{t(GROUP_TEXTS[g].hint)}</p>
              {members.map((p) => (
                <div key={p.type} className="bv-pref-row" data-type={p.type}>
                  <div className="bv-pref-name">
                    <strong>{notifTypeLabel(p.type, typeof p.label === 'string' ? p.label : p.type, translator)}</strong>
                    <span>{notifTypeDescription(p.type, typeof p.description === 'string' ? p.description : '', translator)}</span>
                  </div>
                  <label className="bv-pref-switch">
                    <Switch checked={p.enabled} onCheckedChange={(on) => save(p, { enabled: on })} aria-label={t('common:active')} />
                    <span>{t('common:active')}</span>
                  </label>
                  {p.enabled &&
                    EDITORS.filter((e) => p[e.flag] === true).map((e) => (
                      <ThresholdEditor key={e.key} pref={p} editor={e} onSave={(value) => save(p, { config: { [e.key]: value } })} />
                    ))}
                </div>
              ))}
            </div>
          );
        })
      )}
    </section>
  );
}
