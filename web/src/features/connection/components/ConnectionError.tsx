import { useTranslation } from 'react-i18next';

/** What went wrong, from its key. */
export function ConnectionError({ error }: { error: string | null }) {
  const { t } = useTranslation();
  if (!error) return null;
  return (
    <p role="alert" className="bv-error">
      {t(error)}
    </p>
  );
}
