// What every scale panel does with a command: run it, mirror the returned settings in the store,
// and tell the user how it went.
import type { ScaleConfig } from '../../host/commands';
import { scaleActions as slice } from '../../store/slices/scale';
import { show_error_toast, show_toast } from '../../ui/toast';
import { scaleClient, type ScaleClient } from './client';
import { formatScaleError } from './rules/scaleText';
import type { Dispatch, UnknownAction } from '@reduxjs/toolkit';

type T = (key: string, values?: Record<string, string | number>) => string;

export function createScaleActions(dispatch: Dispatch<UnknownAction>, t: T, client: ScaleClient = scaleClient) {
  const fail = (error: unknown) => {
    show_error_toast(formatScaleError(error, t));
  };
  const run = async <R>(work: () => Promise<R>, after: (r: R) => void): Promise<boolean> => {
    try {
      after(await work());
      return true;
    } catch (error) {
      fail(error);
      return false;
    }
  };
  return {
    connect: (id: string) => run(() => client.connect(id), () => {}),
    disconnect: (id: string) => run(() => client.disconnect(id), () => {}),
    tare: (id: string) => run(() => client.tare(id), () => show_toast('success', t('scale:tareSent'))),
    save: (config: ScaleConfig) =>
      run(
        () => client.saveConfig(config),
        (s) => {
          dispatch(slice.settingsChanged(s));
          show_toast('success', t('scale:saved'));
        },
      ),
    remove: (id: string) =>
      run(
        () => client.removeConfig(id),
        (s) => {
          dispatch(slice.settingsChanged(s));
          show_toast('success', t('scale:removed'));
        },
      ),
    setActive: (id: string) => run(() => client.setActive(id), (s) => dispatch(slice.settingsChanged(s))),
    setAutoFill: (enabled: boolean) => run(() => client.setAutoFill(enabled), (s) => dispatch(slice.settingsChanged(s))),
  };
}

export type ScaleActions = ReturnType<typeof createScaleActions>;
