import { Archive, ArchiveRestore, Bell, BellOff, Pencil, Trash2 } from 'lucide-react';
import { type MouseEvent, type PointerEvent, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { accountTypeLabel } from '../../../domain/accounts';
import { formatShortDate } from '../../../domain/dates';
import type { Account } from '../../../domain/records';
import { IS_ONLINE } from '../../../edition';
import { Button } from '../../../ui/button';
import { cn } from '../../../ui/utils';
import { useGetPublicNameQuery } from '../../company';
import { AccountAvatar } from './AccountAvatar';
import { type OverdueStatus, accountFigures, companyBadge, isDeletable, mayEdit } from './listRules';
import { OverduePill } from './OverduePill';

export interface AccountItemProps {
  account: Account;
  layout: 'grid' | 'list';
  index: number;
  hidden: boolean;
  overdue: OverdueStatus | null;
  canWrite: boolean;
  muting: boolean;
  risk?: { band: string } | null;
  onOpen: (id: string) => void;
  onEdit: (a: Account) => void;
  onMute: (a: Account) => void;
  onArchive: (a: Account) => void;
  onDelete: (a: Account) => void;
}

const FIGURE_LABEL: Record<string, string> = { GOLD_HAS: 'glossary:fineGold', LABOR: 'glossary:labor' };
// Drags of the figures strip longer than this scroll it instead of opening the account.
const DRAG_PX = 3;

export function LinkedCompanyBadge({ companyId }: { companyId: string }) {
  const { t } = useTranslation();
  const { data } = useGetPublicNameQuery(companyId, { skip: !IS_ONLINE });
  if (!IS_ONLINE || !data?.name) return null;
  return (
    <span data-slot="linked-company" className="bv-acc-badge bv-acc-badge-linked" title={t('accounts:linkedCompanyTitle', { name: data.name })}>
      {data.name}
    </span>
  );
}

/** One account as a card or a list row; a click anywhere opens it. */
export function AccountItem(props: AccountItemProps) {
  const { account: a, layout, hidden, overdue, canWrite } = props;
  const { t, i18n } = useTranslation();
  const figures = accountFigures(a, { hidden, row: layout === 'list' });
  const badge = companyBadge(a);
  const drag = useRef<{ x: number; left: number; moved: boolean } | null>(null);
  const swallow = useRef(false);

  const open = () => {
    if (swallow.current) {
      swallow.current = false;
      return;
    }
    props.onOpen(a.id);
  };
  const stop = (e: MouseEvent) => e.stopPropagation();

  const onStripDown = (e: PointerEvent<HTMLDivElement>) => {
    drag.current = { x: e.clientX, left: e.currentTarget.scrollLeft, moved: false };
  };
  const onStripMove = (e: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d || e.buttons === 0) return;
    const dx = e.clientX - d.x;
    if (Math.abs(dx) > DRAG_PX) d.moved = true;
    if (d.moved) e.currentTarget.scrollLeft = d.left - dx;
  };
  const onStripUp = () => {
    if (drag.current?.moved) swallow.current = true;
    drag.current = null;
  };

  return (
    <div
      role="link"
      tabIndex={0}
      data-slot="account-item"
      data-account-id={a.id}
      data-layout={layout}
      data-overdue={overdue ? `${overdue.kind}-${overdue.tier}` : undefined}
      data-archived={a.is_archived || undefined}
      className={cn('bv-acc-item', `bv-acc-item-${layout}`, a.is_archived && 'bv-acc-archived', overdue && `bv-acc-overdue-${overdue.kind} bv-acc-tier-${overdue.tier}`)}
      style={props.index < 10 ? { animationDelay: `${props.index * 30}ms` } : undefined}
      onClick={open}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && e.target === e.currentTarget) props.onOpen(a.id);
      }}
    >
      <div className="bv-acc-head">
        <AccountAvatar account={a} />
        <div className="bv-acc-title">
          <div className="bv-acc-name-line">
            <span data-slot="account-name" className="bv-acc-name">
              {a.name}
            </span>
            {a.code ? <span className="bv-acc-code">{a.code}</span> : null}
            {a.linked_partner_company_id ? <LinkedCompanyBadge companyId={a.linked_partner_company_id} /> : null}
            {badge === 'headquarters' ? (
              <span data-slot="company-badge" className="bv-acc-badge" title={t('accounts:headOfficeAccount')}>
                {t('glossary:headquarters')}
              </span>
            ) : badge === 'branch' ? (
              <span data-slot="company-badge" className="bv-acc-badge" title={t('accounts:branchAccount')}>
                {t('glossary:branch')}
              </span>
            ) : null}
          </div>
          <div className="bv-acc-meta">
            <span>{accountTypeLabel(a.type, { t: (k, v) => t(k, v), exists: (k) => i18n.exists(k) })}</span>
            {props.risk ? (
              <span data-slot="risk-stamp" data-band={props.risk.band} className="bv-acc-risk">
                {props.risk.band}
              </span>
            ) : null}
            {overdue ? <OverduePill status={overdue} blink={layout === 'list'} /> : null}
            {layout === 'grid' && a.phone ? (
              <a href={`tel:${a.phone}`} onClick={stop} className="bv-acc-phone">
                {a.phone}
              </a>
            ) : null}
            {a.last_activity_at ? <span className="bv-acc-date">{formatShortDate(a.last_activity_at)}</span> : null}
          </div>
        </div>
      </div>
      <div
        data-slot="account-figures"
        className="bv-acc-figures"
        onPointerDown={layout === 'grid' ? onStripDown : undefined}
        onPointerMove={layout === 'grid' ? onStripMove : undefined}
        onPointerUp={layout === 'grid' ? onStripUp : undefined}
      >
        {figures.map((f) => (
          <div key={f.unit} data-unit={f.unit} className="bv-acc-figure">
            <span className="bv-acc-figure-label">{FIGURE_LABEL[f.unit] ? t(FIGURE_LABEL[f.unit]!) : f.unit === 'TRY' ? 'TL' : f.unit}</span>
            <span data-slot="figure-value" data-tone={f.tone} className="bv-acc-figure-value">
              {f.text}
            </span>
          </div>
        ))}
      </div>
      {canWrite ? (
        <div className="bv-acc-actions" onClick={stop}>
          {mayEdit(a.type) ? (
            <Button size="icon" variant="ghost" aria-label={t('common:edit')} title={t('common:edit')} onClick={() => props.onEdit(a)}>
              <Pencil aria-hidden />
            </Button>
          ) : null}
          <Button
            size="icon"
            variant="ghost"
            data-slot="mute"
            data-muted={a.notifications_muted}
            disabled={props.muting}
            aria-label={a.notifications_muted ? t('accounts:notificationsOffClickToEnable') : t('accounts:muteNotificationsAction')}
            title={a.notifications_muted ? t('accounts:notificationsOffClickToEnable') : t('accounts:muteNotificationsAction')}
            onClick={() => props.onMute(a)}
          >
            {a.notifications_muted ? <BellOff aria-hidden /> : <Bell aria-hidden />}
          </Button>
          <Button
            size="icon"
            variant="ghost"
            data-slot="archive"
            disabled={a.is_system}
            aria-label={a.is_archived ? t('common:unarchive') : t('common:archiveTo')}
            title={a.is_archived ? t('common:unarchive') : t('common:archiveTo')}
            onClick={() => props.onArchive(a)}
          >
            {a.is_archived ? <ArchiveRestore aria-hidden /> : <Archive aria-hidden />}
          </Button>
          {isDeletable(a) ? (
            <Button
              size="icon"
              variant="ghost"
              data-slot="delete"
              aria-label={t('accounts:deleteAccountAction')}
              title={t('accounts:deleteAccountAction')}
              onClick={() => props.onDelete(a)}
            >
              <Trash2 aria-hidden />
            </Button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
