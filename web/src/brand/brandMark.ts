// The brand mark as data: one description feeds the React component, the boot splash that
// index.html paints before any script, and the icon files, so the three cannot drift apart.

export const BRAND_MARK_VIEWBOX = 1024;
export const BRAND_MARK_CORNER_RADIUS = 224;
export const SPIRAL_POINT_COUNT = 161;

const CENTRE = 512;
const TURNS = 2.8;
const GROWTH = 0.88;
const OUTER_RADIUS = 330;

export type SpiralPoint = readonly [x: string, y: string];

/** The spiral's polyline points, each coordinate written with two decimals. */
export function spiral_points(): SpiralPoint[] {
  const points: SpiralPoint[] = [];
  const last = SPIRAL_POINT_COUNT - 1;
  for (let i = 0; i <= last; i++) {
    const t = i / last;
    const angle = t * TURNS * 2 * Math.PI - Math.PI / 2;
    const radius = Math.pow(t, GROWTH) * OUTER_RADIUS;
    points.push([
      (CENTRE + radius * Math.cos(angle)).toFixed(2),
      (CENTRE + radius * Math.sin(angle)).toFixed(2),
    ]);
  }
  return points;
}

export function spiral_points_attribute(): string {
  return spiral_points()
    .map(([x, y]) => `${x},${y}`)
    .join(' ');
}

export interface SvgNode {
  tag: string;
  attrs: Record<string, string | number>;
  children?: SvgNode[];
}

/**
 * The drawing inside the 1024 × 1024 view box. `idPrefix` keeps the gradient and clip ids of
 * several marks on one page apart.
 */
export function brand_mark_nodes(idPrefix: string): SvgNode[] {
  const clip = `${idPrefix}-clip`;
  const fill = `${idPrefix}-fill`;
  const stroke = `${idPrefix}-stroke`;
  return [
    {
      tag: 'defs',
      attrs: {},
      children: [
        {
          tag: 'clipPath',
          attrs: { id: clip },
          children: [
            {
              tag: 'rect',
              attrs: {
                width: BRAND_MARK_VIEWBOX,
                height: BRAND_MARK_VIEWBOX,
                rx: BRAND_MARK_CORNER_RADIUS,
                ry: BRAND_MARK_CORNER_RADIUS,
              },
            },
          ],
        },
        {
          tag: 'radialGradient',
          attrs: { id: fill, cx: '50%', cy: '50%', r: '62%' },
          children: [
            { tag: 'stop', attrs: { offset: '0', 'stop-color': '#1C1408' } },
            { tag: 'stop', attrs: { offset: '1', 'stop-color': '#050403' } },
          ],
        },
        {
          tag: 'linearGradient',
          // Top right to bottom left across the whole square.
          attrs: { id: stroke, gradientUnits: 'userSpaceOnUse', x1: 1024, y1: 0, x2: 0, y2: 1024 },
          children: [
            { tag: 'stop', attrs: { offset: '0', 'stop-color': '#FFF2B4' } },
            { tag: 'stop', attrs: { offset: '0.44', 'stop-color': '#D4A437' } },
            { tag: 'stop', attrs: { offset: '1', 'stop-color': '#5E3E07' } },
          ],
        },
      ],
    },
    {
      tag: 'g',
      attrs: { 'clip-path': `url(#${clip})` },
      children: [
        {
          tag: 'rect',
          attrs: { width: BRAND_MARK_VIEWBOX, height: BRAND_MARK_VIEWBOX, fill: `url(#${fill})` },
        },
        {
          tag: 'polyline',
          attrs: {
            points: spiral_points_attribute(),
            fill: 'none',
            stroke: `url(#${stroke})`,
            'stroke-width': 40,
            'stroke-linecap': 'round',
            'stroke-linejoin': 'round',
          },
        },
      ],
    },
  ];
}

function escape_attribute(value: string | number): string {
  return String(value)
    .replace(/&/g, '&amp;')
    .replace(/"/g, '&quot;')
    .replace(/</g, '&lt;');
}

function render_node(node: SvgNode): string {
  const attrs = Object.entries(node.attrs)
    .map(([name, value]) => ` ${name}="${escape_attribute(value)}"`)
    .join('');
  if (!node.children || node.children.length === 0) return `<${node.tag}${attrs}/>`;
  return `<${node.tag}${attrs}>${node.children.map(render_node).join('')}</${node.tag}>`;
}

/** The mark as a standalone SVG document (for the splash and the icon files). */
export function brand_mark_svg(options: { size: number; idPrefix: string; className?: string }): string {
  const root: SvgNode = {
    tag: 'svg',
    attrs: {
      xmlns: 'http://www.w3.org/2000/svg',
      viewBox: `0 0 ${BRAND_MARK_VIEWBOX} ${BRAND_MARK_VIEWBOX}`,
      width: options.size,
      height: options.size,
      ...(options.className ? { class: options.className } : {}),
      'aria-hidden': 'true',
    },
    children: brand_mark_nodes(options.idPrefix),
  };
  return render_node(root);
}
