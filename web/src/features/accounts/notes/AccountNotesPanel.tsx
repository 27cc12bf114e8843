import { Pencil, Plus, Trash2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { GENERAL_NOTE_MAX_CHARS, NOTE_MAX_CHARS, isNoteEdited } from '../../../domain/accounts';
import { formatTime, formatWeekdayDate } from '../../../domain/dates';
import type { AccountNote } from '../../../domain/records';
import { Button } from '../../../ui/button';
import { ConfirmDialog } from '../../../ui/confirm-dialog';
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from '../../../ui/sheet';
import { Skeleton } from '../../../ui/skeleton';
import { show_error_toast, show_toast } from '../../../ui/toast';
import {
  useCreateAccountNoteMutation,
  useDeleteAccountNoteMutation,
  useListAccountNotesInfiniteQuery,
  useUpdateAccountGeneralNoteMutation,
  useUpdateAccountNoteMutation,
} from '../api';
import { NoteEditor } from './NoteEditor';
import { notePreview, notesHeading } from './noteRules';

export interface AccountNotesPanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  accountId: string;
  accountName: string;
  generalNote: string;
  mayWrite: boolean;
}

/** The account's notes: the general note and the dated timeline; only an owner writes. */
export function AccountNotesPanel({ open, onOpenChange, accountId, accountName, generalNote, mayWrite }: AccountNotesPanelProps) {
  const { t } = useTranslation();
  const [editingGeneral, setEditingGeneral] = useState(false);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [toDelete, setToDelete] = useState<AccountNote | null>(null);

  // One editor at a time: opening one closes the others.
  const openEditor = (which: { general?: boolean; id?: string | null; add?: boolean }) => {
    setEditingGeneral(!!which.general);
    setEditingId(which.id ?? null);
    setAdding(!!which.add);
  };

  // Closing the sheet drops what was being edited and a pending delete.
  useEffect(() => {
    if (open) return;
    setEditingGeneral(false);
    setEditingId(null);
    setAdding(false);
    setToDelete(null);
  }, [open]);

  const notes = useListAccountNotesInfiniteQuery(accountId, { skip: !open });
  const loaded = (notes.data?.pages ?? []).flatMap((p) => p?.notes ?? []);
  const allLoaded = !!notes.data && !notes.hasNextPage;
  const heading = notesHeading(loaded.length, allLoaded);

  const [saveGeneral, generalSaving] = useUpdateAccountGeneralNoteMutation();
  const [create, creating] = useCreateAccountNoteMutation();
  const [update, updating] = useUpdateAccountNoteMutation();
  const [remove, removing] = useDeleteAccountNoteMutation();

  const submitGeneral = async (text: string) => {
    try {
      await saveGeneral({ id: accountId, notes: text }).unwrap();
      show_toast('success', t('accounts:noteSaved'));
      setEditingGeneral(false);
    } catch (e) {
      show_error_toast(e, t('errors:actionFailed'));
    }
  };
  const submitNew = async (text: string): Promise<boolean> => {
    try {
      await create({ accountId, body: text }).unwrap();
      show_toast('success', t('accounts:noteSaved'));
      return true;
    } catch (e) {
      show_error_toast(e, t('errors:actionFailed'));
      return false;
    }
  };
  const submitEdit = async (noteId: string, text: string) => {
    try {
      await update({ accountId, noteId, body: text }).unwrap();
      show_toast('success', t('accounts:noteSaved'));
      setEditingId(null);
    } catch (e) {
      show_error_toast(e, t('errors:actionFailed'));
    }
  };
  const confirmDelete = async () => {
    if (!toDelete) return;
    try {
      await remove({ accountId, noteId: toDelete.id }).unwrap();
      show_toast('success', t('accounts:noteDeleted'));
    } catch (e) {
      show_error_toast(e, t('errors:actionFailed'));
    }
    setToDelete(null);
  };

  let timeline;
  if (notes.isLoading) {
    timeline = [0, 1, 2].map((i) => <Skeleton key={i} data-slot="note-placeholder" className="bv-note-ph" />);
  } else if (notes.isError && loaded.length === 0) {
    timeline = (
      <div role="alert" data-slot="notes-failed" className="bv-notes-failed">
        <span>{t('accounts:notesLoadFailed')}</span>
        <Button size="sm" variant="outline" onClick={() => void notes.refetch()}>
          {t('common:retry')}
        </Button>
      </div>
    );
  } else if (loaded.length === 0) {
    timeline = (
      <p data-slot="notes-empty" className="bv-muted">
        {t('accounts:notesEmpty')}
      </p>
    );
  } else {
    timeline = (
      <ol className="bv-notes-list">
        {loaded.map((note) => (
          <li key={note.id} data-slot="note" data-note-id={note.id} className="bv-note">
            <div className="bv-note-when">
              {formatWeekdayDate(note.created_at)} {formatTime(note.created_at)}
              {isNoteEdited(note) ? ` · ${t('accounts:noteEdited')}` : null}
            </div>
            {editingId === note.id ? (
              <NoteEditor
                initial={note.body}
                max={NOTE_MAX_CHARS}
                saving={updating.isLoading}
                onSave={(text) => void submitEdit(note.id, text)}
                onCancel={() => setEditingId(null)}
              />
            ) : (
              <>
                <p data-slot="note-body" className="bv-note-body">
                  {note.body}
                </p>
                {mayWrite ? (
                  <div className="bv-note-actions">
                    <Button size="xs" variant="ghost" data-slot="note-edit" onClick={() => openEditor({ id: note.id })}>
                      <Pencil aria-hidden />
                      {t('accounts:noteEdit')}
                    </Button>
                    <Button size="xs" variant="ghost" data-slot="note-delete" onClick={() => setToDelete(note)}>
                      <Trash2 aria-hidden />
                      {t('accounts:noteDelete')}
                    </Button>
                  </div>
                ) : null}
              </>
            )}
          </li>
        ))}
      </ol>
    );
  }

  return (
    <Sheet open={open} onOpenChange={onOpenChange}>
      <SheetContent data-panel="notes" className="bv-notes-panel">
        <SheetHeader>
          <SheetTitle>{t('glossary:notes')}</SheetTitle>
          <SheetDescription>{t('accounts:notesDescription', { name: accountName })}</SheetDescription>
        </SheetHeader>

        <div className="bv-notes-body">
          {editingGeneral ? (
            <div data-slot="general-note-editor" className="bv-note-general">
              <div className="bv-note-general-title">{t('accounts:notesGeneral')}</div>
              <NoteEditor
                initial={generalNote}
                max={GENERAL_NOTE_MAX_CHARS}
                allowClear
                saving={generalSaving.isLoading}
                onSave={(text) => void submitGeneral(text)}
                onCancel={() => setEditingGeneral(false)}
              />
            </div>
          ) : generalNote.trim() !== '' ? (
            <div data-slot="general-note" className="bv-note-general">
              <div className="bv-note-general-title">
                {t('accounts:notesGeneral')}
                {mayWrite ? (
                  <Button
                    size="icon"
                    variant="ghost"
                    data-slot="general-note-edit"
                    aria-label={t('accounts:notesGeneralEdit')}
                    title={t('accounts:notesGeneralEdit')}
                    onClick={() => openEditor({ general: true })}
                  >
                    <Pencil aria-hidden />
                  </Button>
                ) : null}
              </div>
              <p className="bv-note-body">{generalNote}</p>
            </div>
          ) : mayWrite ? (
            <button type="button" data-slot="general-note-add" className="bv-note-general-add" onClick={() => openEditor({ general: true })}>
              <span>{t('accounts:notesGeneralAdd')}</span>
              <span className="bv-muted">{t('accounts:notesGeneralHint')}</span>
            </button>
          ) : null}

          <div className="bv-notes-head">
            <h3 data-slot="notes-heading">{heading.key === 'accounts:notesCount' ? t(heading.key, { count: heading.count }) : t(heading.key)}</h3>
            {mayWrite && !adding ? (
              <Button size="sm" variant="outline" data-slot="note-add" onClick={() => openEditor({ add: true })}>
                <Plus aria-hidden />
                {t('accounts:noteAdd')}
              </Button>
            ) : null}
          </div>
          {adding ? (
            <div data-slot="new-note" className="bv-note-new">
              <div className="bv-note-general-title">{t('accounts:noteNew')}</div>
              <NoteEditor initial="" max={NOTE_MAX_CHARS} saving={creating.isLoading} clearAfterSave onSave={(text) => submitNew(text)} onCancel={() => setAdding(false)} />
            </div>
          ) : null}
          {timeline}
          {notes.hasNextPage ? (
            <Button variant="ghost" data-slot="notes-more" disabled={notes.isFetchingNextPage} onClick={() => void notes.fetchNextPage()}>
              {t('accounts:notesShowMore')}
            </Button>
          ) : null}
        </div>

        <ConfirmDialog
          open={!!toDelete}
          onOpenChange={(next) => !next && !removing.isLoading && setToDelete(null)}
          title={t('accounts:noteDeleteConfirm')}
          description={<span className="bv-note-preview">{toDelete ? notePreview(toDelete.body) : ''}</span>}
          confirmLabel={t('accounts:noteDelete')}
          cancelLabel={t('common:cancel')}
          destructive
          busy={removing.isLoading}
          onConfirm={() => void confirmDelete()}
        />
      </SheetContent>
    </Sheet>
  );
}
