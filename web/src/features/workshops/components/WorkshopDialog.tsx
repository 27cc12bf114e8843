import { useTranslation } from 'react-i18next';
import { Button } from '../../../ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../../ui/dialog';
import { TextInput } from '../../../ui/input';
import { NativeSelect, NativeSelectOption } from '../../../ui/native-select';
import { Switch } from '../../../ui/switch';
import type { WorkshopForm } from '../../../store/slices/workshop';
import { WORKSHOP_TYPES } from '../rules/workshopRules';

export interface WorkshopDialogProps {
  open: boolean;
  editing: boolean;
  form: WorkshopForm;
  busy: boolean;
  onChange: (patch: Partial<WorkshopForm>) => void;
  onClose: () => void;
  onSubmit: () => void;
}

/** Name, type and scrap threshold of a workshop; a new one may get its own account. */
export function WorkshopDialog({ open, editing, form, busy, onChange, onClose, onSubmit }: WorkshopDialogProps) {
  const { t } = useTranslation();
  const threshold = form.fire_threshold_pct.trim().replace(',', '.');
  const ready = form.name.trim() !== '' && threshold !== '' && Number.isFinite(Number(threshold));
  return (
    <Dialog open={open} onOpenChange={(o) => !o && onClose()}>
      <DialogContent data-slot="workshop-dialog">
        <DialogHeader>
          <DialogTitle>{editing ? t('workshops:editWorkshop') : t('workshops:newWorkshop')}</DialogTitle>
          <DialogDescription>{t('workshops:scrapWarnHint')}</DialogDescription>
        </DialogHeader>
        <form
          className="bv-ws-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (ready && !busy) onSubmit();
          }}
        >
          <label>
            <span>{t('workshops:name')}</span>
            <TextInput autoFocus value={form.name} placeholder={t('workshops:nameExample')} onChange={(e) => onChange({ name: e.target.value })} />
          </label>
          <label>
            <span>{t('workshops:type')}</span>
            <NativeSelect value={form.type} onChange={(e) => onChange({ type: e.target.value })}>
              {WORKSHOP_TYPES.map((type) => (
                <NativeSelectOption key={type} value={type}>
                  {t(`workshops:typeLabel_${type}`)}
                </NativeSelectOption>
              ))}
            </NativeSelect>
          </label>
          <label>
            <span>{t('workshops:scrapThreshold')}</span>
            <TextInput type="number" min={0} max={100} step={0.1} placeholder="3.0" value={form.fire_threshold_pct} onChange={(e) => onChange({ fire_threshold_pct: e.target.value })} />
            <small>{t('workshops:warnAboveValue')}</small>
          </label>
          {!editing && (
            <label className="bv-ws-switch">
              <Switch checked={form.createAccount} onCheckedChange={(v) => onChange({ createAccount: v })} aria-label={t('workshops:createAccount')} />
              <span>
                {t('workshops:createAccount')}
                <small>{t('workshops:noAccountHint')}</small>
              </span>
            </label>
          )}
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose}>
              {t('common:cancel')}
            </Button>
            <Button type="submit" disabled={!ready || busy}>
              {editing ? t('workshops:update') : t('workshops:add')}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
