import { useEffect, useState } from 'react';

/** Narrower than 768 px is a small screen; 1,024 px and wider is a wide one. */
export const MOBILE_QUERY = '(max-width: 767px)';
export const DESKTOP_QUERY = '(min-width: 1024px)';

function media(query: string): MediaQueryList | null {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(query) : null;
}

/** Undefined until measured after mounting, then whether the window is narrower than 768 px. */
export function useIsMobile(): boolean | undefined {
  const [mobile, setMobile] = useState<boolean | undefined>(undefined);
  useEffect(() => {
    const list = media(MOBILE_QUERY);
    if (!list) return;
    const update = () => setMobile(list.matches);
    update();
    list.addEventListener('change', update);
    return () => list.removeEventListener('change', update);
  }, []);
  return mobile;
}

/** Whether the window is at least 1,024 px wide, measured at once. */
export function useIsDesktop(): boolean {
  const [desktop, setDesktop] = useState<boolean>(() => media(DESKTOP_QUERY)?.matches ?? false);
  useEffect(() => {
    const list = media(DESKTOP_QUERY);
    if (!list) return;
    const update = () => setDesktop(list.matches);
    update();
    list.addEventListener('change', update);
    return () => list.removeEventListener('change', update);
  }, []);
  return desktop;
}
