import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import type { Notification } from '../../../domain/records';
import { IS_ONLINE } from '../../../edition';
import { vost_host } from '../../../host/vostHost';
import { useAppDispatch } from '../../../store/hooks';
import type { AppDispatch } from '../../../store/store';
import { setActiveCompany } from '../../../store/slices/auth';
import { notificationActions, type ActivationNotice } from '../../../store/slices/notification';
import { show_toast } from '../../../ui/toast';
import { accountsApi } from '../../accounts';
import { authApi } from '../../auth';
import { companiesApi } from '../../company';
import { activationStep } from '../rules/activation';
import { findLinkedAccount, targetPlan } from '../rules/openTarget';
import type { StaleReason } from '../rules/staleReasons';

export type ActivationResult = 'none' | 'external' | 'report' | 'confirmProcessed' | 'opened' | 'failed' | ActivationNotice;

function openExternal(url: string) {
  const host = vost_host();
  if (host) void host.openUrl(url);
  else window.open(url, '_blank', 'noopener,noreferrer');
}

/** One read through the REST cache, its subscription dropped once answered. */
async function readOnce<T>(request: { unwrap(): Promise<T>; unsubscribe(): void }): Promise<T> {
  try {
    return await request.unwrap();
  } finally {
    request.unsubscribe();
  }
}

/** Whether the branch is still one of the company's: only a main company of the online edition has them. */
async function branchReachable(dispatch: AppDispatch, subCompanyId: string): Promise<boolean> {
  if (!IS_ONLINE) return false;
  const me = await readOnce(dispatch(authApi.endpoints.getMe.initiate()));
  if (!me?.is_main) return false;
  const branches = await readOnce(dispatch(companiesApi.endpoints.getSubCompanies.initiate(undefined, { forceRefetch: true })));
  return branches.some((b) => String(b.id) === subCompanyId && b.is_archived !== true);
}

async function linkedAccount(dispatch: AppDispatch, sourceCompanyId: string): Promise<string | null> {
  return findLinkedAccount(
    (offset, limit) =>
      readOnce(dispatch(accountsApi.endpoints.listAccounts.initiate({ sortBy: 'name', limit, offset }, { forceRefetch: true }))),
    sourceCompanyId,
  );
}

export interface OpenTargetDeps {
  dispatch: AppDispatch;
  navigate: (path: string) => void;
  t: (key: string) => string;
}

/**
 * Opens what a notification points to: a branch, the partner's account, or an interface path,
 * storing the pre-fills before it navigates. An account or branch that cannot be reached opens
 * its explanation; a failed read shows the error toast.
 */
export async function openNotificationTarget(
  { dispatch, navigate, t }: OpenTargetDeps,
  type: string,
  payload: Record<string, unknown> | null | undefined,
  notificationId: string,
): Promise<ActivationResult> {
  const plan = targetPlan(type, payload);
  const open = (path: string, targetAccountId: string | null, targetWorkshopId: string | null): ActivationResult => {
    dispatch(notificationActions._setSelectedNotificationPayload({ type, payload: payload ?? null, notificationId, targetAccountId, targetWorkshopId }));
    navigate(path);
    return 'opened';
  };
  const notice = (which: ActivationNotice): ActivationResult => {
    dispatch(notificationActions._openActivationNotice(which));
    return which;
  };
  try {
    switch (plan.kind) {
      case 'branch':
        if (!(await branchReachable(dispatch, plan.subCompanyId))) return notice('subCompanyUnavailable');
        dispatch(setActiveCompany(plan.subCompanyId));
        navigate(plan.path);
        return 'opened';
      case 'partner': {
        const accountId = plan.accountId ?? (plan.sourceCompanyId ? await linkedAccount(dispatch, plan.sourceCompanyId) : null);
        if (accountId === null) return notice('noLinkedAccount');
        return open(`/accounts/${encodeURIComponent(accountId)}`, accountId, null);
      }
      case 'path':
        return open(plan.path, plan.accountId, plan.workshopId);
      default:
        return 'none';
    }
  } catch {
    show_toast('error', t('errors:actionFailed'), { id: `notif-open-failed-${notificationId}` });
    return 'failed';
  }
}

export function useOpenNotificationTarget() {
  const { t } = useTranslation();
  const dispatch = useAppDispatch();
  const navigate = useNavigate();
  return useCallback(
    (type: string, payload: Record<string, unknown> | null | undefined, notificationId: string) =>
      openNotificationTarget({ dispatch, navigate, t }, type, payload, notificationId),
    [dispatch, navigate, t],
  );
}

/** Activates a notification with its stale reason; a processed one waits for the user's word. */
export function useActivateNotification() {
  const dispatch = useAppDispatch();
  const openTarget = useOpenNotificationTarget();
  return useCallback(
    async (n: Notification, stale: StaleReason | null): Promise<ActivationResult> => {
      const step = activationStep(n, stale);
      switch (step.kind) {
        case 'external':
          openExternal(step.url);
          return 'external';
        case 'report':
          dispatch(notificationActions._openReportNotification(n));
          return 'report';
        case 'confirmProcessed':
          dispatch(notificationActions._openProcessedNotification(n));
          return 'confirmProcessed';
        case 'open':
          return openTarget(step.type, n.payload, String(n.id));
        default:
          return 'none';
      }
    },
    [dispatch, openTarget],
  );
}
