import { Check } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { STRENGTH_LABEL_KEYS, STRENGTH_TONES, password_rules } from '../rules/passwordRules';
import '../auth.css';

/** Five bars lit by the score and the five criteria; hidden while the password is empty. */
export function PasswordStrength({ password }: { password: string }) {
  const { t } = useTranslation();
  if (password === '') return null;
  const { criteria, score } = password_rules(password);
  const label = STRENGTH_LABEL_KEYS[score];
  return (
    <div className="bv-strength" data-slot="password-strength" data-score={score}>
      <div className="bv-strength-bars" aria-hidden>
        {[1, 2, 3, 4, 5].map((bar) => (
          <span key={bar} className="bv-strength-bar" data-tone={bar <= score ? STRENGTH_TONES[score] : undefined} />
        ))}
      </div>
      {label && (
        <p className="bv-strength-label" aria-live="polite">
          {t(label)}
        </p>
      )}
      <ul className="bv-strength-criteria">
        {criteria.map((c) => (
          <li key={c.key} data-met={c.met || undefined}>
            <Check aria-hidden className="bv-strength-check" />
            <span>{t(c.label)}</span>
            <span className="bv-sr-only">{c.met ? ' ✓' : ''}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}
