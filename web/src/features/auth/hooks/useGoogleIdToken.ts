import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useGoogleDesktopExchangeMutation } from '../api';
import { vost_host } from '../../../host/vostHost';
import { start_google_hand_off, type GoogleHandOff } from './googleIdToken';

/**
 * `request_google_id_token` with its pending flag. A new request drops the listeners of the one
 * before; leaving the screen drops them too.
 */
export function useGoogleIdToken() {
  const { t } = useTranslation();
  const [exchange] = useGoogleDesktopExchangeMutation();
  const [pending, setPending] = useState(false);
  const current = useRef<GoogleHandOff | null>(null);

  useEffect(() => () => current.current?.cancel(), []);

  const request = useCallback(async (): Promise<string> => {
    current.current?.cancel();
    const handOff = start_google_hand_off({
      host: vost_host(),
      exchange: (pending) => exchange(pending).unwrap(),
      t: (key) => t(key),
    });
    current.current = handOff;
    setPending(true);
    try {
      return await handOff.idToken;
    } finally {
      if (current.current === handOff) {
        current.current = null;
        setPending(false);
      }
    }
  }, [exchange, t]);

  return { request, pending };
}
