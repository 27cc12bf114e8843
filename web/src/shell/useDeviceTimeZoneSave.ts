// The device's time zone becomes the user's `timezone` preference once, when none is stored.
import { useEffect, useRef } from 'react';
import { useGetUserPreferencesQuery, useUpdateUserPreferencesMutation } from '../api/endpoints/preferences';
import { deviceTimeZone, deviceZoneToSave, TIME_ZONE_SAVE_FAILED } from '../domain/timeZone';
import { useAppSelector } from '../store/hooks';
import { selectReadOnlyScope } from '../store/slices/auth';

export function useDeviceTimeZoneSave(): void {
  const preferences = useGetUserPreferencesQuery();
  const readOnlyScope = useAppSelector(selectReadOnlyScope);
  const [update] = useUpdateUserPreferencesMutation();
  const saved = useRef(false);
  const storedZone = preferences.data?.timezone;

  useEffect(() => {
    const zone = deviceZoneToSave({
      preferencesLoaded: preferences.isSuccess,
      storedZone,
      deviceZone: deviceTimeZone(),
      readOnlyScope,
      alreadySaved: saved.current,
    });
    if (!zone) return;
    saved.current = true;
    update({ timezone: zone })
      .unwrap()
      .catch((error: unknown) => console.error(TIME_ZONE_SAVE_FAILED, error));
  }, [preferences.isSuccess, storedZone, readOnlyScope, update]);
}
