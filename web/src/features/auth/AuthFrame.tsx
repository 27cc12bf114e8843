// The frame of the screens before a session: always dark, over a drawn stone, with the brand
// beside the panel and a badge under it.
import { useEffect, useId, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { BrandMark } from '../../brand/BrandMark';
import { Wordmark } from '../../brand/Wordmark';
import { vost_host } from '../../host/vostHost';
import { stone_pixel_ratio, stone_strokes } from './stoneBackground';
import './auth.css';

export const MAKER_SITE = 'https://brenvika.app';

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
function StoneBackground() {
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

function DefaultAside() {
  const { t } = useTranslation();
  return (
    <div className="bv-auth-brand">
      <BrandMark size={56} />
      <Wordmark width={360} className="bv-auth-wordmark" />
      <span className="bv-auth-rule" aria-hidden />
      <p className="bv-auth-tagline">{t('settings:aboutTagline')}</p>
    </div>
  );
}

function open_outside(event: MouseEvent<HTMLAnchorElement>) {
  const host = vost_host();
  if (!host) return;
  event.preventDefault();
  host.openUrl(MAKER_SITE).catch((error: unknown) => console.error('cannot open the web site', error));
}

function AuthBadge() {
  const { t } = useTranslation();
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    const host = vost_host();
    if (!host) return;
    let live = true;
    host
      .appVersion()
      .then((v) => live && typeof v === 'string' && v !== '' && setVersion(v))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);
  return (
    <footer className="bv-auth-badge" data-slot="auth-badge">
      <BrandMark size={18} />
      <Wordmark width={84} />
      <span>{t('auth:tagline')}</span>
      {version && (
        <span data-slot="auth-version">
          · {t('settings:aboutVersion')} {version}
        </span>
      )}
      <a href={MAKER_SITE} target="_blank" rel="noreferrer noopener" onClick={open_outside}>
        {MAKER_SITE.replace(/^https:\/\//, '')}
      </a>
    </footer>
  );
}

export interface AuthFrameProps {
  /** The route's screen name (`data-screen`). */
  screen: string;
  eyebrow?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  /** Replaces the brand beside the panel. */
  aside?: ReactNode;
  footer?: ReactNode;
  children: ReactNode;
}

export function AuthFrame({ screen, eyebrow, title, description, aside, footer, children }: AuthFrameProps) {
  const titleId = useId();
  return (
    <main data-screen={screen} data-slot="auth-frame" className="bv-auth dark">
      <StoneBackground />
      <div className="bv-auth-layout">
        <aside className="bv-auth-aside">{aside ?? <DefaultAside />}</aside>
        <section className="bv-auth-panel" data-slot="auth-panel" aria-labelledby={titleId}>
          <header className="bv-auth-panel-header">
            {eyebrow && <p className="bv-auth-eyebrow">{eyebrow}</p>}
            <h1 id={titleId} className="bv-auth-title">
              {title}
            </h1>
            {description && <p className="bv-auth-description">{description}</p>}
          </header>
          <div className="bv-auth-panel-body">{children}</div>
          {footer && <footer className="bv-auth-panel-footer">{footer}</footer>}
        </section>
      </div>
      <AuthBadge />
    </main>
  );
}

/** "veya" between the password form and the Google button. */
export function AuthDivider() {
  const { t } = useTranslation();
  return (
    <div className="bv-auth-divider" role="separator">
      <span>{t('auth:orDivider')}</span>
    </div>
  );
}
