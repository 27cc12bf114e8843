// What the staff screens share: the day's gold price, and the error text of a failed request.
import { useTranslation } from 'react-i18next';
import { error_message } from '../../api/errors';
import { useAppSelector } from '../../store/hooks';
import { show_error_toast, show_toast } from '../../ui/toast';

/** The live gram price in the base currency, or null before it is known. */
export function useGramPrice(): number | null {
  const gram = useAppSelector((s) => s.liveRates.gramTry);
  return gram !== null && Number.isFinite(gram) && gram > 0 ? gram : null;
}

/** Runs a request; a failure shows the service's message (or the screen's fallback) once. */
export function useRequestToasts() {
  const { t } = useTranslation();
  return {
    success: (text: string) => show_toast('success', text),
    failure: (error: unknown, fallback = t('personnel:saveFailed')) => show_error_toast(error, error_message(error, fallback)),
  };
}
