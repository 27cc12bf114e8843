import { useTranslation } from 'react-i18next';
import type { ConnectionMode } from '../../../store/slices/connection';
import { ROLE_CARDS } from '../rules/setupRules';

/** The device's role: this computer, a workshop computer or a phone. */
export function RoleCards({ mode, onChoose }: { mode: ConnectionMode; onChoose: (mode: ConnectionMode) => void }) {
  const { t } = useTranslation();
  return (
    <div role="radiogroup" className="bv-role-cards">
      {ROLE_CARDS.map((card) => (
        <button
          key={card.mode}
          type="button"
          role="radio"
          aria-checked={mode === card.mode}
          data-mode={card.mode}
          className="bv-role-card"
          onClick={() => onChoose(card.mode)}
        >
          <strong>{t(card.title)}</strong>
          <span className="bv-muted">{t(card.text)}</span>
        </button>
      ))}
    </div>
  );
}
