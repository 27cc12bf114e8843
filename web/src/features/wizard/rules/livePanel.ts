// Where the floating live-rate panel first stands: 20 px from the window's right edge, its top
// 200 px above the window's middle, never off the top or the left.
export const PANEL_WIDTH = 360;
const RIGHT_GAP = 20;
const ABOVE_MIDDLE = 200;

export interface PanelPoint {
  x: number;
  y: number;
}

export function panelStart(windowWidth: number, windowHeight: number): PanelPoint {
  return { x: Math.max(0, windowWidth - PANEL_WIDTH - RIGHT_GAP), y: Math.max(0, windowHeight / 2 - ABOVE_MIDDLE) };
}
