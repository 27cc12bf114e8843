// What the kit's parts say by themselves (a spinner's name). The shell hands them in translated;
// a page without it (the kit's test page) reads these.
import { createContext, useContext } from 'react';

export interface KitTexts {
  /** The accessible name of a spinner. */
  loading: string;
}

const KitTextsContext = createContext<KitTexts>({ loading: 'Loading' });

export const KitTextsProvider = KitTextsContext.Provider;
export const useKitTexts = () => useContext(KitTextsContext);
