import { DOWNLOAD_HOST } from '../../appConfig';
import type { Edition } from '../../edition';

const INSTALLERS: Partial<Record<Edition, { windows: string; mac: string }>> = {
  standalone: { windows: 'Brenvika-Offline-Setup.exe', mac: 'Brenvika-Offline-macOS.dmg' },
  online: { windows: 'Brenvika-Online-Setup.exe', mac: 'Brenvika-Online-macOS.dmg' },
  'lan-client': { windows: 'Brenvika-Workshop-Setup.exe', mac: 'Brenvika-Workshop-macOS.dmg' },
};

/** The installer of this edition for the user's platform; none for the mobile and default editions. */
export function manual_installer_url(edition: Edition, userAgent: string): string | null {
  const files = INSTALLERS[edition];
  if (!files) return null;
  return `${DOWNLOAD_HOST}/${userAgent.includes('Macintosh') ? files.mac : files.windows}`;
}
