import { describe, expect, it } from 'vitest';
import { type AccountState, SET_ACTIVE_COMPANY, accountActions as a, accountReducer, initialAccountState } from './account';

function run(...actions: { type: string }[]): AccountState {
  return actions.reduce(accountReducer, initialAccountState);
}

describe('account slice', () => {
  it('lays filter changes over the filters and resets them', () => {
    const s = run(a.filterChanged({ search: 'ali', hasBalance: true }), a.filterChanged({ directions: ['debtor'] }));
    expect(s.filters).toEqual({ type: 'CUSTOMER', hasBalance: true, isArchived: false, directions: ['debtor'], search: 'ali', sortBy: 'last_activity' });
    expect(accountReducer(s, a.filtersReset()).filters).toEqual(initialAccountState.filters);
  });

  it('resetting the list keeps the view mode', () => {
    const s = run(a.setViewMode('table'), a.setCreateDialogOpen(true), a.setPostEditBack('/accounts'), a.resetList());
    expect(s.list).toEqual({ ...initialAccountState.list, viewMode: 'table' });
  });

  it('drops the balance-visibility override when the viewed company changes', () => {
    const s = run(a.setBalancesVisibleOverride(true), a.accountSelected('acc'));
    expect(s.balancesVisibleOverride).toBe(true);
    const after = accountReducer(s, { type: SET_ACTIVE_COMPANY, payload: 'branch-1' });
    expect(after.balancesVisibleOverride).toBeNull();
    expect(after.selectedAccountId).toBe('acc');
  });

  it('selects, deselects and resets the detail dialogs', () => {
    expect(run(a.accountSelected('x'), a.accountDeselected()).selectedAccountId).toBeNull();
    expect(run(a.setEditOpen(true), a.setBalanceReceiptOpen(true), a.resetDetail()).detail).toEqual(initialAccountState.detail);
  });
});
