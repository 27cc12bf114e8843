import { describe, expect, it } from 'vitest';
import { MOVEMENT_FORM_DEFAULTS, type WorkshopState, initialWorkshopState, workshopActions as a, workshopReducer } from './workshop';

function run(...actions: { type: string }[]): WorkshopState {
  return actions.reduce(workshopReducer, initialWorkshopState);
}

describe('workshop detail', () => {
  it('selecting the same workshop again keeps its detail; another one resets it', () => {
    const s = run(a.workshopSelected('w1'), a.setSelectedWeekId('2025-10'), a.setSheetOpen(true), a.workshopSelected('w1'));
    expect(s.detail).toMatchObject({ selectedWorkshopId: 'w1', selectedWeekId: '2025-10', sheetOpen: true });
    expect(workshopReducer(s, a.workshopSelected('w2')).detail).toEqual({ ...initialWorkshopState.detail, selectedWorkshopId: 'w2' });
  });

  it('lays sheet form values over the movement defaults, then over the current form', () => {
    let s = run(a.setSheetFormValues({ weight: '12,5' }));
    expect(s.detail.sheetFormValues).toEqual({ ...MOVEMENT_FORM_DEFAULTS, weight: '12,5' });
    s = workshopReducer(s, a.patchSheetFormValues({ productName: 'Kolye' }));
    expect(s.detail.sheetFormValues).toMatchObject({ weight: '12,5', productName: 'Kolye', millesimal: '916' });
    expect(workshopReducer(s, a.setSheetFormValues(null)).detail.sheetFormValues).toBeNull();
    expect(run(a.patchSheetFormValues({ isFireLoss: true })).detail.sheetFormValues).toEqual({ ...MOVEMENT_FORM_DEFAULTS, isFireLoss: true });
  });

  it('keeps bulk rows: add (creating the state), update, remove, reset', () => {
    let s = run(a.addSheetRow({ id: 'r1', w: 1 }), a.addSheetRow({ id: 'r2', w: 2 }), a.updateSheetRow({ id: 'r1', patch: { w: 5 } }));
    expect(s.detail.sheetBulkState).toEqual({ rows: [{ id: 'r1', w: 5 }, { id: 'r2', w: 2 }] });
    s = workshopReducer(s, a.removeSheetRow('r2'));
    expect(s.detail.sheetBulkState?.rows).toEqual([{ id: 'r1', w: 5 }]);
    expect(workshopReducer(s, a.resetSheetBulkState()).detail.sheetBulkState).toBeNull();
    expect(run(a.updateSheetRow({ id: 'x', patch: {} })).detail.sheetBulkState).toBeNull();
  });

  it('resets the detail', () => {
    expect(run(a.workshopSelected('w'), a.setMode('entry'), a.setDirectionFilter('in'), a.resetDetail()).detail).toEqual(initialWorkshopState.detail);
  });
});

describe('workshop list', () => {
  it('opens the create dialog with the form defaults', () => {
    const s = run(a.setListForm({ name: 'x' }), a.setEditingWorkshop({ id: 'w' }), a.openCreateDialog());
    expect(s.list).toMatchObject({
      dialogOpen: true,
      editingWorkshop: null,
      form: { name: '', type: 'CUSTOM', fire_threshold_pct: '3', createAccount: true },
    });
  });

  it.each([
    [2.5, '2.5'],
    [null, ''],
    ['4', '4'],
  ])('opens the edit dialog with fire threshold %j as text %j', (pct, text) => {
    const w = { id: 'w', name: 'Usta Ali', type: 'MELTING', fire_threshold_pct: pct };
    const s = run(a.openEditDialog(w));
    expect(s.list).toMatchObject({ dialogOpen: true, editingWorkshop: w, form: { name: 'Usta Ali', type: 'MELTING', fire_threshold_pct: text, createAccount: true } });
  });

  it('resets the list', () => {
    expect(run(a.setShowInactive(true), a.setListDialogOpen(true), a.setDeactivateTarget('w'), a.resetList()).list).toEqual(initialWorkshopState.list);
  });
});
