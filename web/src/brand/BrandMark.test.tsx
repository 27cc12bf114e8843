import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { BrandMark } from './BrandMark';
import { brand_mark_svg } from './brandMark';

// The component and the boot splash are drawn from one description; their markup differs only
// in the ids and the root's own attributes.
const inner = (svg: string) =>
  svg
    .replace(/^<svg[^>]*>/, '')
    .replace(/<\/svg>$/, '')
    .replace(/<(\w+)([^>]*)><\/\1>/g, '<$1$2/>')
    .replace(/(id="|url\(#)[\w-]+?-(clip|fill|stroke)/g, '$1X-$2');

describe('BrandMark', () => {
  it('draws the same mark as the boot splash', () => {
    const component = renderToStaticMarkup(<BrandMark size={72} />);
    expect(inner(component)).toBe(inner(brand_mark_svg({ size: 72, idPrefix: 'boot-mark' })));
    expect(component).toMatch(/^<svg[^>]* width="72" height="72"/);
  });

  it('is 28 px unless given, and gives each mark on a page its own ids', () => {
    const page = renderToStaticMarkup(
      <>
        <BrandMark />
        <BrandMark />
      </>,
    );
    expect(page.match(/width="28" height="28"/g)).toHaveLength(2);
    const clipIds = [...page.matchAll(/<clipPath id="([^"]+)"/g)].map((m) => m[1]);
    expect(new Set(clipIds).size).toBe(2);
    for (const id of clipIds) expect(page).toContain(`clip-path="url(#${id})"`);
  });
});
