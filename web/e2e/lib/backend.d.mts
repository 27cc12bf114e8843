// Types of backend.mjs for the interface's TypeScript tests.
export const API_EXE: string;
export const PASSWORD: string;
export function backend_available(): boolean;
export function free_port(): Promise<number>;
export interface PortReservation {
  port: number;
  release(): Promise<void>;
}
export function reserve_port(): Promise<PortReservation>;
export interface Backend {
  apiUrl: string;
  origin: string;
  databaseUrl: string;
  sql(text: string): Promise<string>;
  mails(): Array<{ to: string; subject: string; text: string }>;
  googleKnows(plan: unknown): void;
  setNow(time: Date | string | number | null): void;
  startAnotherApi(): Promise<string>;
  stop(): Promise<void>;
}
export function start_backend(options?: { origins?: string[]; standIns?: boolean; apiPort?: PortReservation }): Promise<Backend>;
export type Role = 'OWNER' | 'VIEWER' | 'CRAFTSMAN';
export interface Session {
  token: string;
  userId: string;
  name: string;
  role: string;
  companyId: string;
}
export interface Company {
  id: string;
  name: string;
  users: Record<Role, { username: string; name: string }>;
  sessions: Record<Role, Session>;
}
export function sign_in(backend: Backend, username: string, password?: string): Promise<Session>;
export function seed_company(backend: Backend, options?: { name?: string; prefix?: string }): Promise<Company>;
export function sign_in_each_role(backend: Backend): Promise<Record<string, Session>>;
export function persisted_auth(session: Partial<Session>): string;
