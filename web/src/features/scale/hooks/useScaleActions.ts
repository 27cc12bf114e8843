import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppDispatch } from '../../../store/hooks';
import { createScaleActions } from '../actions';

/** The scale actions of the panels, bound to the store and the current language. */
export function useScaleActions() {
  const dispatch = useAppDispatch();
  const { t } = useTranslation();
  return useMemo(() => createScaleActions(dispatch, t), [dispatch, t]);
}
