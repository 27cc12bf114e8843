import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../../ui/button';
import { TextInput } from '../../../ui/input';
import type { PinFlow } from '../hooks/usePinFlow';

/** The "forgot PIN" link, or in stage "code" the form for the e-mailed code. */
export function PinResetControls({ reset }: { reset: PinFlow['reset'] }) {
  const { t } = useTranslation();
  const [code, setCode] = useState('');
  if (reset.stage === 'code') {
    const ready = code.length === 6 && !reset.busy;
    return (
      <form
        data-slot="pin-reset-form"
        className="bv-pin-reset"
        onSubmit={(e) => {
          e.preventDefault();
          if (ready) reset.submitCode(code);
        }}
      >
        <p className="bv-muted">
          {reset.notice ?? t('auth:pinResetSending')}{' '}
          <Button
            type="button"
            variant="link"
            onClick={() => {
              setCode('');
              reset.resend();
            }}
          >
            {t('settings:newCode')}
          </Button>
        </p>
        <TextInput
          value={code}
          onChange={(e) => setCode(e.target.value.replace(/\D/g, '').slice(0, 6))}
          inputMode="numeric"
          autoComplete="one-time-code"
          placeholder="123456"
          aria-label={t('settings:code')}
          autoFocus
        />
        {reset.error && (
          <p className="bv-pin-error" role="alert">
            {reset.error}
          </p>
        )}
        <div className="bv-pin-reset-actions">
          <Button type="button" variant="outline" onClick={reset.cancel}>
            {t('common:cancel')}
          </Button>
          <Button type="submit" disabled={!ready}>
            {reset.busy ? t('auth:verifying') : t('auth:verify')}
          </Button>
        </div>
      </form>
    );
  }
  if (!reset.canOffer) return null;
  return (
    <div className="bv-pin-reset">
      <Button type="button" variant="link" onClick={reset.start}>
        {t('settings:forgotPin')}
      </Button>
      {reset.error && (
        <p className="bv-pin-error" role="alert">
          {reset.error}
        </p>
      )}
    </div>
  );
}
