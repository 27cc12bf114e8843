// Guided tours: each screen starts its own with useTour once its data is shown.
export { fromTour, useTour } from './hooks/useTour';
export type { TourId } from './rules/tours';
