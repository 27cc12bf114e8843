import type { SoundName } from './soundPlayer';

const SAVE = [
  'createTransaction',
  'bulkCreateTransactions',
  'setOpeningBalance',
  'createAccount',
  'createAccountNote',
  'createLaborRate',
  'createProductKind',
  'createPersonnel',
  'createAdvance',
  'createWorkshop',
  'giveGold',
  'receiveGold',
  'recordMovement',
  'bulkRecordMovements',
  'createUser',
  'createSubCompany',
];
const UPDATE = [
  'updateAccount',
  'updateAccountGeneralNote',
  'updateAccountNote',
  'updateLaborRate',
  'renameProductKind',
  'updatePersonnel',
  'reactivatePersonnel',
  'updateAdvance',
  'updateWeeklySalary',
  'updateWorkshop',
  'reactivateWorkshop',
  'updateUser',
  'updateSubCompany',
  'updateCompany',
  'restoreTransaction',
];
const DELETE = [
  'deleteTransaction',
  'deleteAccount',
  'archiveAccount',
  'deleteAccountNote',
  'deleteLaborRate',
  'deleteProductKind',
  'deactivatePersonnel',
  'deleteAdvance',
  'deactivateWorkshop',
  'deleteWorkshop',
  'deleteMovement',
  'deactivateUser',
  'archiveSubCompany',
];
const SHARE = ['exportReportToDriveExcel'];

const SOUND_OF_OPERATION: ReadonlyMap<string, SoundName> = new Map([
  ...SAVE.map((name) => [name, 'save'] as const),
  ...UPDATE.map((name) => [name, 'update'] as const),
  ...DELETE.map((name) => [name, 'delete'] as const),
  ...SHARE.map((name) => [name, 'share'] as const),
]);

export interface MutationOutcome {
  operation: string;
  args: unknown;
  status: 'fulfilled' | 'rejected';
  /** The request was never sent because its own precondition said no. */
  skippedByCondition?: boolean;
  aborted?: boolean;
}

function is_record(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function replaces_something(body: Record<string, unknown>): boolean {
  const id = body['replace_transaction_id'];
  if (id !== undefined && id !== null && id !== '') return true;
  const movements = body['replaced_movement_ids'];
  return Array.isArray(movements) && movements.length > 0;
}

/** A save that stands in for an earlier record is heard as an update. */
function is_replacing_save(args: unknown): boolean {
  if (!is_record(args)) return false;
  if (replaces_something(args)) return true;
  const transactions = args['transactions'];
  return Array.isArray(transactions) && transactions.some((t) => is_record(t) && replaces_something(t));
}

/** The sound that follows a completed mutation of the REST catalogue, or null for none. */
export function sound_for_mutation(outcome: MutationOutcome): SoundName | null {
  const sound = SOUND_OF_OPERATION.get(outcome.operation);
  if (!sound) return null;
  if (outcome.status === 'rejected') {
    return outcome.skippedByCondition || outcome.aborted ? null : 'error';
  }
  return sound === 'save' && is_replacing_save(outcome.args) ? 'update' : sound;
}

/**
 * The same, read from a store action: the fulfilled and rejected actions of the REST cache's
 * mutation thunk; every other action gives null.
 */
export function sound_for_action(action: unknown): SoundName | null {
  if (!is_record(action) || typeof action['type'] !== 'string') return null;
  const meta = action['meta'];
  if (!is_record(meta)) return null;
  const arg = meta['arg'];
  if (!is_record(arg) || arg['type'] !== 'mutation' || typeof arg['endpointName'] !== 'string') return null;
  const status = meta['requestStatus'];
  if (status !== 'fulfilled' && status !== 'rejected') return null;
  return sound_for_mutation({
    operation: arg['endpointName'],
    args: arg['originalArgs'],
    status,
    skippedByCondition: meta['condition'] === true,
    aborted: meta['aborted'] === true,
  });
}
