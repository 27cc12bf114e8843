import { useGetUserPreferencesQuery } from '../../../api/endpoints/preferences';
import { IS_ONLINE } from '../../../edition';

/** Drive export is offered outside the online edition, and only with the preference on. */
export function useDriveOffered(): boolean {
  const { data } = useGetUserPreferencesQuery(undefined, { skip: IS_ONLINE });
  return !IS_ONLINE && data?.google_drive_enabled === true;
}
