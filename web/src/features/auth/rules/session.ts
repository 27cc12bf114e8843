// The session a sign-in or registration answer starts.
import type { SessionAnswer } from '../api';
import type { AuthState } from '../../../store/slices/auth';

export function session_of_sign_in(answer: SessionAnswer): Partial<AuthState> {
  return { token: answer.token, userId: answer.user_id, companyId: answer.company_id, name: answer.name, role: answer.role };
}

/** A new company's owner: the role is OWNER and the name the one the form gave. */
export function session_of_registration(answer: SessionAnswer, name: string): Partial<AuthState> {
  return { token: answer.token, userId: answer.user_id, companyId: answer.company_id, name, role: 'OWNER' };
}
