/** The words of a dialog or toast that tells why an opened notification led nowhere. */
import type { ActivationNotice } from '../../../store/slices/notification';

export function activationNoticeText(
  notice: ActivationNotice,
  t: (key: string, values?: Record<string, string>) => string,
): { title: string; body: string } {
  if (notice === 'noLinkedAccount') {
    return { title: t('common:noLinkedAccountTitle'), body: t('common:noLinkedAccountBody', { path: t('common:editAccountLinkedPath') }) };
  }
  return { title: t('subcompanies:unavailableTitle'), body: t('subcompanies:unavailableBody') };
}
