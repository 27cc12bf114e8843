import { useEffect, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { BrandMark } from '../../../brand/BrandMark';
import { Wordmark } from '../../../brand/Wordmark';
import { vost_host } from '../../../host/vostHost';

export const MAKER_SITE = 'https://brenvika.app';

function open_outside(event: MouseEvent<HTMLAnchorElement>) {
  const host = vost_host();
  if (!host) return;
  event.preventDefault();
  host.openUrl(MAKER_SITE).catch((error: unknown) => console.error('cannot open the web site', error));
}

/** Under the panel: the brand, the tagline, the version when known and the maker's site. */
export function AuthBadge() {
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
