import { combineReducers } from '@reduxjs/toolkit';
import { describe, expect, it } from 'vitest';
import { defaultTransactionFilter } from '../../domain/transactionFilter';
import { WIZARD_FORM_DEFAULTS } from '../../domain/txTypes';
import { initialScaleState, scaleActions, scaleReducer } from './scale';
import { type TransactionState, initialTransactionState, transactionActions as a, transactionReducer } from './transaction';

function run(...actions: { type: string }[]): TransactionState {
  return actions.reduce(transactionReducer, initialTransactionState);
}

const fixed = { include_children: true, exclude_accrual_transactions: true };

describe('transaction wizard', () => {
  it('opens at step 1 for an account with the form defaults and an empty batch', () => {
    const s = run(
      a.openWizardWithType({ accountId: 'x', txType: 'T', txLabel: 'L', initialRows: [{ id: 'r' }], fromNotification: true, notificationId: 'n' }),
      a.nextStep(),
      a.updateWizardForm({ weightGrams: '5' }),
      a.openWizard('acc-1'),
    );
    expect(s.wizard).toEqual({
      open: true,
      step: 1,
      preselectedAccountId: 'acc-1',
      replaceTransactionId: null,
      form: { ...WIZARD_FORM_DEFAULTS, accountId: 'acc-1' },
      typeSearch: '',
      cariMode: 'cari',
      savedDocNo: null,
      preselectedType: null,
    });
    expect(s.batch).toEqual(initialTransactionState.batch);
  });

  it('opens without an account', () => {
    const s = run(a.openWizard());
    expect([s.wizard.open, s.wizard.preselectedAccountId, s.wizard.form.accountId]).toEqual([true, null, '']);
  });

  it('opens for editing with the transaction to replace and its type', () => {
    const s = run(a.openWizardForEdit({ accountId: 'acc', txType: 'GOLD_GIVEN', txLabel: 'Altın Verildi', replaceTransactionId: 'tx-9' }));
    expect(s.wizard).toMatchObject({
      open: true,
      preselectedAccountId: 'acc',
      replaceTransactionId: 'tx-9',
      preselectedType: { txType: 'GOLD_GIVEN', txLabel: 'Altın Verildi' },
    });
  });

  it('opens with a type and the rows, origin and week of a notification', () => {
    const s = run(
      a.openWizardWithType({
        accountId: 'acc',
        txType: 'WORKSHOP_DEPOSIT',
        txLabel: 'L',
        initialRows: [{ id: 'r1' }, { id: 'r2' }],
        fromNotification: true,
        notificationId: 'n-1',
        weekNumber: 10,
        weekYear: 2025,
      }),
    );
    expect(s.batch).toEqual({ rows: [{ id: 'r1' }, { id: 'r2' }], fromNotification: true, notificationId: 'n-1', weekNumber: 10, weekYear: 2025 });
    expect(s.wizard.replaceTransactionId).toBeNull();
  });

  it('closing returns wizard and batch to their initial state and clears the hand-typed scale rows', () => {
    const reducer = combineReducers({ transaction: transactionReducer, scale: scaleReducer });
    let s = reducer(undefined, a.openWizard('acc'));
    s = reducer(s, a.addBatchRow({ id: 'r' }));
    s = reducer(s, scaleActions.manualOverrideSet({ rowId: 'r', enabled: true }));
    expect(s.scale.manualOverrideRows).toEqual({ r: true });
    s = reducer(s, a.closeWizard());
    expect(s.transaction.wizard).toEqual(initialTransactionState.wizard);
    expect(s.transaction.batch).toEqual(initialTransactionState.batch);
    expect(s.scale).toEqual(initialScaleState);
  });

  it.each([
    ['nextStep stops at 3', [a.nextStep(), a.nextStep(), a.nextStep(), a.nextStep()], 3],
    ['prevStep stops at 1', [a.prevStep()], 1],
    ['resetStep goes to 1', [a.nextStep(), a.nextStep(), a.resetStep()], 1],
    ['prevStep goes back one', [a.nextStep(), a.nextStep(), a.prevStep()], 2],
  ])('%s', (_name, actions, step) => {
    expect(run(...actions).wizard.step).toBe(step);
  });

  it('sets and merges the form, search, mode and saved number', () => {
    const s = run(
      a.setWizardForm({ ...WIZARD_FORM_DEFAULTS, txType: 'CASH_GIVEN', amountTl: '10' }),
      a.updateWizardForm({ description: 'not' }),
      a.setWizardTypeSearch('alt'),
      a.setWizardCariMode('kasa'),
      a.setWizardSavedDocNo(42),
    );
    expect(s.wizard.form).toMatchObject({ txType: 'CASH_GIVEN', amountTl: '10', description: 'not', millesimal: 750 });
    expect([s.wizard.typeSearch, s.wizard.cariMode, s.wizard.savedDocNo]).toEqual(['alt', 'kasa', 42]);
  });
});

describe('batch rows', () => {
  it('adds, updates (keeping the id), deletes and resets rows', () => {
    let s = run(a._setBatchRows([{ id: 'a', w: '1' }]), a.addBatchRow({ id: 'b', w: '2' }), a._updateBatchRow({ id: 'a', updates: { w: '9', id: 'zzz' } }));
    expect(s.batch.rows).toEqual([{ id: 'a', w: '9' }, { id: 'b', w: '2' }]);
    s = transactionReducer(s, a._deleteBatchRow('a'));
    expect(s.batch.rows).toEqual([{ id: 'b', w: '2' }]);
    s = transactionReducer(s, a.resetBatch());
    expect(s.batch).toEqual(initialTransactionState.batch);
  });

  it('an emptied batch gets the fallback row', () => {
    const s = run(a.addBatchRow({ id: 'a' }), a.addBatchRow({ id: 'b' }), a._deleteBatchRow({ id: 'a', fallback: { id: 'f' } }));
    expect(s.batch.rows).toEqual([{ id: 'b' }]);
    expect(transactionReducer(s, a._deleteBatchRow({ id: 'b', fallback: { id: 'f' } })).batch.rows).toEqual([{ id: 'f' }]);
    expect(transactionReducer(s, a._deleteBatchRow({ id: 'b' })).batch.rows).toEqual([]);
  });

  it('counts saves so that a repeated save of the same record is noticed', () => {
    const s1 = run(a.recordTransactionSaved({ accountId: 'acc', rowCount: 2 }));
    expect(s1.lastSaved).toEqual({ accountId: 'acc', rowCount: 2, nonce: 1 });
    const s2 = transactionReducer(s1, a.recordTransactionSaved({ accountId: 'acc', rowCount: 2 }));
    expect(s2.lastSaved?.nonce).toBe(2);
  });
});

describe('transaction list', () => {
  it('starts with the default filter and the default query', () => {
    expect(initialTransactionState.list).toMatchObject({
      detailedFilter: defaultTransactionFilter(),
      page: 1,
      pageSize: 25,
      sorting: [],
      appliedFilters: { limit: 25, offset: 0, ...fixed },
      lockedAccountId: null,
      hideNewButton: false,
      deleteTarget: null,
      receiptTx: null,
    });
  });

  it('page 3 of 25 has offset 50 and carries the known total', () => {
    expect(run(a.setListPage(3)).list.appliedFilters.offset).toBe(50);
    const s = run(a.setListPage({ page: 2, knownTotal: 120 }));
    expect([s.list.page, s.list.appliedFilters.offset, s.list.appliedFilters.known_total]).toEqual([2, 25, 120]);
  });

  it('a new page size returns to page 1 and drops the known total', () => {
    const s = run(a.setListPage({ page: 4, knownTotal: 300 }), a.setListPageSize(50));
    expect(s.list.page).toBe(1);
    expect(s.list.appliedFilters).toEqual({ limit: 50, offset: 0, ...fixed });
  });

  it('editing changes only the detailed filter, fineness as typed; applying normalises and rebuilds', () => {
    const edited = { ...defaultTransactionFilter(), millesimal: { min: 900, max: 800 }, types: { include: ['A', 'A'], exclude: [] } };
    let s = run(a.setListPage(3), a.setDetailedFilter(edited));
    expect(s.list.detailedFilter.millesimal).toEqual({ min: 900, max: 800 });
    expect(s.list.detailedFilter.types.include).toEqual(['A']);
    expect(s.list.appliedFilters.offset).toBe(50);
    s = transactionReducer(s, a.applyListFilters());
    expect(s.list.detailedFilter.millesimal).toEqual({ min: 800, max: 900 });
    expect(s.list.page).toBe(1);
    expect(s.list.appliedFilters).toEqual({ types: ['A'], millesimal_min: 800, millesimal_max: 900, limit: 25, offset: 0, ...fixed });
  });

  it('setListFilters normalises the whole filter without running it', () => {
    const s = run(a.setListFilters({ ...defaultTransactionFilter(), millesimal: { min: 1200, max: 500 } }));
    expect(s.list.detailedFilter.millesimal).toEqual({ min: 500, max: 1000 });
    expect(s.list.appliedFilters).toEqual(initialTransactionState.list.appliedFilters);
  });

  it('quick dates clear all time, all time clears the dates, clearing restores the default', () => {
    let s = run(a.setListAllTime(), a.setListQuickDate({ from: '2025-03-03', to: '2025-03-09' }));
    expect(s.list.detailedFilter).toMatchObject({ allTime: false, fromDate: '2025-03-03', toDate: '2025-03-09' });
    expect(s.list.appliedFilters).toMatchObject({ from_date: '2025-03-03', to_date: '2025-03-09' });
    s = transactionReducer(s, a.setListAllTime());
    expect(s.list.detailedFilter).toMatchObject({ allTime: true, fromDate: '', toDate: '' });
    expect(s.list.appliedFilters).not.toHaveProperty('from_date');
    s = transactionReducer(s, a.clearListFilters());
    expect(s.list.detailedFilter).toEqual(defaultTransactionFilter());
  });

  it('initList locks the list, sets page size and seed, and clears sorting and targets', () => {
    const s = run(
      a.setListSorting([{ id: 'date', desc: true }]),
      a.setListDeleteTarget({ id: 't' }),
      a.setListPage(4),
      a.initList({ accountId: 'acc', pageSize: 10, hideNewButton: true, seed: { types: ['GOLD_GIVEN'], hasLabor: true } }),
    );
    expect(s.list).toMatchObject({ lockedAccountId: 'acc', pageSize: 10, page: 1, hideNewButton: true, sorting: [], deleteTarget: null, receiptTx: null });
    expect(s.list.appliedFilters).toEqual({ types: ['GOLD_GIVEN'], has_labor: true, account_id: 'acc', limit: 10, offset: 0, ...fixed });
    expect(transactionReducer(s, a.resetList()).list).toEqual(initialTransactionState.list);
  });

  it('a locked list keeps account_id when filters are applied', () => {
    const s = run(a.initList({ accountId: 'acc' }), a.setListQuickDate({ from: '2025-01-01', to: '2025-01-31' }));
    expect(s.list.appliedFilters).toMatchObject({ account_id: 'acc', from_date: '2025-01-01' });
    expect(s.list.appliedFilters).not.toHaveProperty('account_ids');
  });
});
