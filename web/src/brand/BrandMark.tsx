import { createElement, useId, type ReactNode } from 'react';
import { BRAND_MARK_VIEWBOX, brand_mark_nodes, type SvgNode } from './brandMark';

// SVG attribute names as React spells them.
function react_props(attrs: SvgNode['attrs']): Record<string, string | number> {
  const props: Record<string, string | number> = {};
  for (const [name, value] of Object.entries(attrs)) {
    props[name.replace(/-([a-z])/g, (_, c: string) => c.toUpperCase())] = value;
  }
  return props;
}

function render(node: SvgNode, key: number): ReactNode {
  return createElement(
    node.tag,
    { key, ...react_props(node.attrs) },
    ...(node.children ?? []).map(render),
  );
}

export interface BrandMarkProps {
  size?: number;
  className?: string;
  title?: string;
}

export function BrandMark({ size = 28, className, title }: BrandMarkProps) {
  // useId gives characters that url(#…) references do not survive.
  const idPrefix = `bv-mark-${useId().replace(/[^a-zA-Z0-9_-]/g, '')}`;
  return (
    <svg
      data-slot="brand-mark"
      xmlns="http://www.w3.org/2000/svg"
      viewBox={`0 0 ${BRAND_MARK_VIEWBOX} ${BRAND_MARK_VIEWBOX}`}
      width={size}
      height={size}
      className={className}
      role={title ? 'img' : undefined}
      aria-hidden={title ? undefined : true}
      aria-label={title}
    >
      {brand_mark_nodes(idPrefix).map(render)}
    </svg>
  );
}
