import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';
import { txTypeLabel } from '../../../domain/labels';

/** A type's label in the interface language, by the base currency's word for the exchanges. */
export function useTypeLabel(baseCurrency: string): (code: string, fallback?: string) => string {
  const { t, i18n } = useTranslation();
  return useCallback(
    (code: string, fallback?: string) =>
      txTypeLabel(code, { translator: { t: (k, v) => t(k, v), exists: (k) => i18n.exists(k) }, baseCurrency, fallback }),
    [t, i18n, baseCurrency],
  );
}
