import { useEffect } from 'react';
import { IS_MOBILE } from '../../../edition';
import { translate } from '../../../i18n';
import { useAppStore } from '../../../store/hooks';
import { startScaleLiveFeed } from '../liveFeed';

/** Keeps the scale feed running for as long as the shell is mounted (not in the mobile edition). */
export function useScaleLiveFeed(): void {
  const store = useAppStore();
  useEffect(() => {
    if (IS_MOBILE) return undefined;
    return startScaleLiveFeed(store, { t: translate });
  }, [store]);
}
