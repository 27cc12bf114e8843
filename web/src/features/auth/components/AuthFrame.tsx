// The frame of the screens before a session: always dark, over a drawn stone, with the brand
// beside the panel and a badge under it.
import { useId, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { BrandMark } from '../../../brand/BrandMark';
import { Wordmark } from '../../../brand/Wordmark';
import { AuthBadge } from './AuthBadge';
import { StoneBackground } from './StoneBackground';
import '../auth.css';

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
