import { driver, type DriveStep, type Driver } from 'driver.js';
import 'driver.js/dist/driver.css';
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppDispatch, useAppSelector } from '../../../store/hooks';
import { onboardingActions } from '../../../store/slices/onboarding';
import { TOURS, may_start, step_keys, target_of, type TourId } from '../rules/tours';

// Texts the tours show in Turkish whatever the language.
const DONE = 'Bitir';
const SKIP = 'Turu atla';

/** Whether an event comes from a running tour's bubble or overlay, which lie outside any dialog. */
export function fromTour(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('.driver-popover, .driver-overlay') !== null;
}

/** Starts the tour once per mount of the calling screen, unless seen; however it ends, it is seen. */
export function useTour(tourId: TourId, { enabled = true }: { enabled?: boolean } = {}): void {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const seen = useAppSelector((s) => s.onboarding.seenTours);
  const started = useRef(false);
  const running = useRef<Driver | null>(null);

  useEffect(() => {
    const steps = TOURS[tourId];
    if (!may_start({ enabled, startedHere: started.current, steps, seen, tourId, present: (s) => document.querySelector(s) !== null }))
      return;
    started.current = true;
    const end = () => {
      dispatch(onboardingActions.markTourSeen(tourId));
      tour.destroy();
    };
    const tour = driver({
      popoverClass: 'bv-tour',
      showProgress: true,
      progressText: '{{current}} / {{total}}',
      nextBtnText: t('common:next'),
      prevBtnText: t('common:back'),
      doneBtnText: DONE,
      allowClose: true,
      overlayOpacity: 0.55,
      steps: steps.map<DriveStep>((step, index) => {
        const keys = step_keys(tourId, index, step.id);
        return { element: target_of(step), popover: { title: t(keys.title), description: t(keys.body), side: step.side, align: 'start' } };
      }),
      onPopoverRender: (popover) => {
        if (popover.footer.querySelector('.bv-tour-skip')) return;
        const skip = document.createElement('button');
        skip.type = 'button';
        skip.className = 'bv-tour-skip';
        skip.textContent = SKIP;
        skip.addEventListener('click', end);
        popover.footer.prepend(skip);
      },
      // Closing, finishing and the overlay all come here first.
      onDestroyStarted: end,
    });
    let driving = false;
    const frame = requestAnimationFrame(() => {
      driving = true;
      running.current = tour;
      tour.drive();
    });
    return () => {
      cancelAnimationFrame(frame);
      // Not begun yet: it may start on the next run.
      if (!driving) started.current = false;
    };
  }, [tourId, enabled, seen, t, dispatch]);

  // Leaving the screen ends its tour, which then counts as seen too.
  useEffect(
    () => () => {
      if (!running.current?.isActive()) return;
      dispatch(onboardingActions.markTourSeen(tourId));
      running.current.destroy();
    },
    [dispatch, tourId],
  );
}
