// The scale family as the shell and other features see it.
export { ScaleSettingsPanel } from './components/ScaleSettingsPanel';
export { ScaleToolPanel } from './components/ScaleToolPanel';
export { ScaleWeightCell, type ScaleWeightCellProps } from './components/ScaleWeightCell';
export { useScaleLiveFeed } from './hooks/useScaleLiveFeed';
export { micrograms_text, weightCellMode } from './rules/weightCell';
