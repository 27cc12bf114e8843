// Where the sliding indicator of a tab row or segmented control stands.

export interface EqualIndicator {
  index: number;
  /** Width and offset from the start, in per cent of the row. */
  widthPercent: number;
  offsetPercent: number;
}

/** An indicator under tab `index` of `count` equal tabs; an index of -1 (no match) counts as the first. */
export function equal_indicator(index: number, count: number): EqualIndicator {
  const n = Math.max(1, count);
  const i = index < 0 || index >= n ? 0 : index;
  return { index: i, widthPercent: 100 / n, offsetPercent: (100 / n) * i };
}

/** The indicator of a pill-tab row: an active key that matches no tab counts as the first. */
export function pill_indicator(keys: readonly string[], active: string | null | undefined): EqualIndicator {
  return equal_indicator(active == null ? -1 : keys.indexOf(active), keys.length);
}

export type SegmentActivation = 'auto' | 'manual';

export interface SegmentKeyResult {
  /** The segment to move the focus to. */
  focus: number;
  /** Whether that segment (the focused one for Enter and Space) becomes the value. */
  select: boolean;
}

/**
 * A key pressed on segment `focused` of `count`: arrows and Home/End move the focus (wrapping);
 * with "auto" activation they select at once, with "manual" only Enter or Space selects.
 * Null for keys the control leaves alone.
 */
export function segment_key(key: string, focused: number, count: number, activation: SegmentActivation): SegmentKeyResult | null {
  if (count <= 0) return null;
  let next: number;
  switch (key) {
    case 'ArrowRight':
    case 'ArrowDown':
      next = (focused + 1) % count;
      break;
    case 'ArrowLeft':
    case 'ArrowUp':
      next = (focused - 1 + count) % count;
      break;
    case 'Home':
      next = 0;
      break;
    case 'End':
      next = count - 1;
      break;
    case 'Enter':
    case ' ':
      return activation === 'manual' ? { focus: focused, select: true } : null;
    default:
      return null;
  }
  return { focus: next, select: activation === 'auto' };
}
