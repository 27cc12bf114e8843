import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';
import { error_message } from '../../../api';
import { useUpdateUserPreferencesMutation } from '../../../api/endpoints/preferences';
import { useAppDispatch } from '../../../store/hooks';
import { printerActions } from '../../../store/slices/printer';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { useSavePrinterConfigMutation } from '../../settings';
import { ble_device_of, type PrinterSetup } from '../rules/printerRules';

/**
 * Saves a printer from the dialog: a Bluetooth one as this computer's device, any other in the
 * service; its dot width then becomes the run's and is kept as the user's preference.
 */
export function usePrinterSave() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const [savePrinter] = useSavePrinterConfigMutation();
  const [updatePreferences] = useUpdateUserPreferencesMutation();
  return useCallback(
    async (setup: PrinterSetup): Promise<boolean> => {
      try {
        const device = ble_device_of(setup);
        if (device) dispatch(printerActions.saveBleDevice(device));
        else await savePrinter(setup as never).unwrap();
      } catch (e) {
        show_error_toast(t('settings:saveFailedMsg', { message: error_message(e) }));
        return false;
      }
      dispatch(printerActions.setRunDotWidth(setup.dotWidth));
      void updatePreferences({ printer_dot_width: setup.dotWidth });
      show_toast('success', t('settings:printerSaved'));
      return true;
    },
    [dispatch, savePrinter, updatePreferences, t],
  );
}
