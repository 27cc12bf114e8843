// Pure rules of the note editor and the timeline.

/**
 * Save is offered when nothing is saving and the trimmed text is not empty, or, where clearing is
 * allowed, when it differs from the text the editor opened with.
 */
export function noteSaveEnabled(text: string, initial: string, allowClear: boolean, saving: boolean): boolean {
  if (saving) return false;
  const trimmed = text.trim();
  if (allowClear) return trimmed !== initial.trim();
  return trimmed !== '';
}

/** The timeline's heading: the count once every page is in and there are notes. */
export function notesHeading(loadedCount: number, allLoaded: boolean): { key: 'accounts:notesCount'; count: number } | { key: 'glossary:notes' } {
  return allLoaded && loadedCount > 0 ? { key: 'accounts:notesCount', count: loadedCount } : { key: 'glossary:notes' };
}

/** At most three lines of a note, for the delete confirmation. */
export function notePreview(body: string): string {
  const lines = body.split(/\r?\n/u);
  return lines.length > 3 ? `${lines.slice(0, 3).join('\n')}…` : body;
}
