import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { error_message } from '../../../api/errors';
import type { Account } from '../../../domain/records';
import { errorCodeOf } from '../../../domain/serviceErrors';
import { IS_ONLINE } from '../../../edition';
import { show_error_toast, show_toast } from '../../../ui/toast';
import { useCreateAccountMutation, useUpdateAccountMutation, useUpsertLegacyTradeMutation } from '../api';
import {
  accountBody,
  formProblem,
  priorPeriodBody,
  saveErrorKey,
  saveFallbackKey,
  sendsPriorPeriod,
  type AccountFormValues,
} from './accountFormRules';

/**
 * Saves the dialog: the account, then its prior period. A refused account keeps the dialog open;
 * a refused prior period after a saved account is only reported, and the dialog still closes.
 */
export function useAccountFormSave() {
  const { t } = useTranslation();
  const [createAccount] = useCreateAccountMutation();
  const [updateAccount] = useUpdateAccountMutation();
  const [upsertLegacyTrade] = useUpsertLegacyTradeMutation();
  const [saving, setSaving] = useState(false);

  const save = async (account: Account | null, values: AccountFormValues): Promise<Account | null> => {
    const creating = !account;
    const problem = formProblem(values, creating);
    if (problem) {
      show_error_toast(t(problem.key));
      return null;
    }
    setSaving(true);
    try {
      const body = accountBody(values, creating, IS_ONLINE);
      let saved: Account;
      try {
        saved = account ? await updateAccount({ id: account.id, ...body }).unwrap() : await createAccount(body).unwrap();
      } catch (e) {
        const key = saveErrorKey(errorCodeOf(e));
        show_error_toast(e, key ? t(key) : error_message(e, t(saveFallbackKey(creating))));
        return null;
      }
      show_toast('success', t(creating ? 'accounts:accountAdded' : 'accounts:accountUpdated'));
      if (sendsPriorPeriod(values.type, creating, values.prior)) {
        try {
          await upsertLegacyTrade({ accountId: saved.id, body: priorPeriodBody(values.prior) }).unwrap();
        } catch {
          show_toast('warning', t('accounts:savedButCarryOverFailed'));
        }
      }
      return saved;
    } finally {
      setSaving(false);
    }
  };
  return { save, saving };
}
