// Types of backend.mjs for the interface's TypeScript tests.
export const API_EXE: string;
export function backend_available(): boolean;
export function free_port(): Promise<number>;
export interface Backend {
  apiUrl: string;
  origin: string;
  databaseUrl: string;
  sql(text: string): Promise<string>;
  mails(): Array<{ to: string; subject: string; text: string }>;
  googleKnows(plan: unknown): void;
  stop(): Promise<void>;
}
export function start_backend(options?: { origins?: string[]; standIns?: boolean }): Promise<Backend>;
export interface Session {
  token: string;
  userId: string;
  name: string;
  role: string;
  companyId: string;
}
export function sign_in_each_role(backend: Backend): Promise<Record<string, Session>>;
export function persisted_auth(session: Partial<Session>): string;
