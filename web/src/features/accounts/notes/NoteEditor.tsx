import { type KeyboardEvent, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { noteCounterWarns } from '../../../domain/accounts';
import { Button } from '../../../ui/button';
import { Kbd } from '../../../ui/kbd';
import { TextArea } from '../../../ui/textarea';
import { SHORTCUTS } from '../../shortcuts';
import { noteSaveEnabled } from './noteRules';

export interface NoteEditorProps {
  initial: string;
  max: number;
  saving: boolean;
  /** Saving an emptied text is allowed when it differs from the initial one. */
  allowClear?: boolean;
  /** Empties the editor after a save that reports success. */
  clearAfterSave?: boolean;
  onSave: (trimmed: string) => void | Promise<boolean>;
  onCancel?: () => void;
}

/** A three-line note editor: Ctrl or Cmd + Enter saves, Escape closes. */
export function NoteEditor({ initial, max, saving, allowClear = false, clearAfterSave = false, onSave, onCancel }: NoteEditorProps) {
  const { t } = useTranslation();
  const [text, setText] = useState(initial);
  const enabled = noteSaveEnabled(text, initial, allowClear, saving);
  const save = async () => {
    if (!enabled) return;
    const ok = await onSave(text.trim());
    if (clearAfterSave && ok === true) setText('');
  };
  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      void save();
    } else if (e.key === 'Escape' && onCancel) {
      e.preventDefault();
      e.stopPropagation();
      onCancel();
    }
  };
  return (
    <div data-slot="note-editor" className="bv-note-editor">
      <TextArea
        rows={3}
        autoFocus
        maxLength={max}
        aria-label={t('accounts:notePlaceholder')}
        placeholder={t('accounts:notePlaceholder')}
        value={text}
        onChange={(e) => setText(e.target.value.slice(0, max))}
        onKeyDown={onKeyDown}
      />
      <div className="bv-note-editor-foot">
        <span data-slot="note-counter" data-warn={noteCounterWarns(text.length, max) || undefined} className="bv-note-counter">
          {text.length} / {max}
        </span>
        {onCancel ? (
          <Button size="sm" variant="ghost" onClick={onCancel}>
            {t('common:cancel')}
          </Button>
        ) : null}
        <Button size="sm" data-slot="note-save" disabled={!enabled} onClick={() => void save()}>
          {t('common:save')}
          <Kbd>{SHORTCUTS['wizard.submit'].display}</Kbd>
        </Button>
      </div>
    </div>
  );
}
