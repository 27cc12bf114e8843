// The code mailed for a forgotten password.

export const RESET_CODE_DIGITS = 6;

/** The code field keeps digits only, at most six. */
export const reset_code_input = (typed: string) => typed.replace(/\D/g, '').slice(0, RESET_CODE_DIGITS);

export const reset_code_complete = (code: string) => new RegExp(`^\\d{${RESET_CODE_DIGITS}}$`).test(code.trim());
