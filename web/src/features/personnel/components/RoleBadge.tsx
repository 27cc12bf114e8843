import { useTranslation } from 'react-i18next';
import type { StaffRole } from '../../../domain/records';
import { Badge } from '../../../ui/badge';

const LABELS: Record<StaffRole, string> = { CRAFTSMAN: 'glossary:roleCraftsman', STAFF: 'glossary:roleStaff', OTHER: 'common:other' };

export function RoleBadge({ role }: { role: StaffRole }) {
  const { t } = useTranslation();
  return <Badge variant="secondary">{t(LABELS[role] ?? 'common:other')}</Badge>;
}

export function roleLabelKey(role: StaffRole): string {
  return LABELS[role] ?? 'common:other';
}
