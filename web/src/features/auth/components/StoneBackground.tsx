// The stone behind the screens before a session: faint strokes from a fixed sequence, so it looks
// the same every time.
import { useEffect, useRef } from 'react';
import { stone_pixel_ratio, stone_strokes } from '../rules/stoneBackground';

const STROKES = stone_strokes();

function draw_stone(canvas: HTMLCanvasElement, width: number, height: number) {
  const ratio = stone_pixel_ratio(window.devicePixelRatio);
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, width, height);
  const span = Math.max(width, height);
  ctx.lineCap = 'round';
  for (const s of STROKES) {
    ctx.beginPath();
    ctx.moveTo(s.x0 * width, s.y0 * height);
    ctx.quadraticCurveTo(s.cx * width, s.cy * height, s.x1 * width, s.y1 * height);
    ctx.lineWidth = s.width * (span / 1200);
    ctx.strokeStyle = s.gold ? `rgba(217, 174, 82, ${s.alpha})` : `rgba(240, 236, 230, ${s.alpha})`;
    ctx.stroke();
  }
}

/** Redrawn whenever its size changes. */
export function StoneBackground() {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const element = canvas.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    let last = '';
    const observer = new ResizeObserver(([entry]) => {
      if (!entry) return;
      const { width, height } = entry.contentRect;
      const size = `${width}x${height}`;
      if (size === last || width === 0 || height === 0) return;
      last = size;
      draw_stone(element, width, height);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return <canvas ref={canvas} className="bv-auth-stone" data-slot="auth-stone" aria-hidden />;
}
