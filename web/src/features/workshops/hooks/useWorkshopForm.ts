import { useTranslation } from 'react-i18next';
import { error_message } from '../../../api/errors';
import type { Workshop } from '../../../domain/records';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { workshopActions } from '../../../store/slices/workshop';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { useCreateWorkshopMutation, useUpdateWorkshopMutation } from '../api';

/** The add and edit dialog's state and its save; `announce` tells the result in toasts. */
export function useWorkshopForm(options: { announce: boolean; onCreated?: (w: Workshop) => void }) {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const list = useAppSelector((s) => s.workshop.list);
  const [create, creating] = useCreateWorkshopMutation();
  const [update, updating] = useUpdateWorkshopMutation();
  const editing = (list.editingWorkshop as Workshop | null) ?? null;

  const close = () => dispatch(workshopActions.setListDialogOpen(false));
  const submit = async () => {
    const f = list.form;
    const body = { name: f.name.trim(), type: f.type, fire_threshold_pct: Number(f.fire_threshold_pct.trim().replace(',', '.')) };
    try {
      if (editing) {
        await update({ id: editing.id, ...body }).unwrap();
        if (options.announce) show_toast('success', t('workshops:updated', { name: body.name }));
      } else {
        const made = await create({ ...body, create_account: f.createAccount } as never).unwrap();
        if (options.announce) show_toast('success', t('workshops:added', { name: body.name }));
        options.onCreated?.(made);
      }
      close();
    } catch (e) {
      show_error_toast(e, error_message(e, t(editing ? 'workshops:updateFailed' : 'workshops:addFailed')));
    }
  };
  return {
    open: list.dialogOpen,
    editing: editing !== null,
    form: list.form,
    busy: creating.isLoading || updating.isLoading,
    onChange: (patch: Parameters<typeof workshopActions.setListForm>[0]) => dispatch(workshopActions.setListForm(patch)),
    onClose: close,
    onSubmit: () => void submit(),
    openCreate: () => dispatch(workshopActions.openCreateDialog()),
    openEdit: (w: Workshop) => dispatch(workshopActions.openEditDialog({ ...w, fire_threshold_pct: w.fire_threshold_pct ?? null })),
  };
}
