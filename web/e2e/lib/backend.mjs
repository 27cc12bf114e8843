// The real brenvika-api in front of a throwaway PostgreSQL cluster (run as the unprivileged user
// vosttest), started and stopped through scripts/test-backend. Parameters (environment):
// VOST_API_EXE (the built service; default <repo>/build/bin/brenvika-api), VOST_TEST_PG_PORT and
// VOST_TEST_API_PORT (0 or unset = any free port).
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const repo = fileURLToPath(new URL('../../..', import.meta.url));
export const API_EXE = process.env.VOST_API_EXE ?? join(repo, 'build', 'bin', 'brenvika-api');
const script = join(repo, 'scripts', 'test-backend');

export const backend_available = () => existsSync(API_EXE) && process.getuid?.() === 0;

export function free_port() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The PostgreSQL programs the app ships, as the test backend uses them.
const pg_bin = join(repo, 'pgsql', 'linux', 'bin');

/**
 * Starts the backend. `origins` are the page origins the service must accept (CORS). With
 * `standIns` the service records its mail to a file instead of sending it and asks a file
 * instead of Google; then `mails()` reads what it would have sent and `googleKnows(plan)` writes
 * what Google would answer ({codes: [{code, code_verifier, redirect_uri, id_token}],
 * id_tokens: {<token>: {sub, email, email_verified, name}}}).
 * Resolves to { apiUrl, origin (of the service), databaseUrl, sql(text), mails(), googleKnows(),
 * stop() }.
 */
export async function start_backend({ origins = [], standIns = false } = {}) {
  const pgPort = Number(process.env.VOST_TEST_PG_PORT || 0) || (await free_port());
  const apiPort = Number(process.env.VOST_TEST_API_PORT || 0) || (await free_port());
  const dir = mkdtempSync('/tmp/vost-e2e-');
  const mailFile = join(dir, 'mail.jsonl');
  const googleFile = join(dir, 'google.json');
  const env = {
    ...process.env,
    CORS_ORIGIN: ['vost://localhost', 'http://vost.localhost', 'https://vost.localhost', ...origins].join(','),
    LOG_LEVEL: 'warn',
    MAIL_PROVIDER: standIns ? `record:${mailFile}` : '',
    GOOGLE_PROVIDER: standIns ? `standin:${googleFile}` : '',
  };
  let out;
  try {
    ({ stdout: out } = await run(script, ['start', dir, String(pgPort), String(apiPort), API_EXE], { env }));
  } catch (error) {
    await run(script, ['stop', dir]).catch(() => {});
    rmSync(dir, { recursive: true, force: true });
    throw new Error(`test backend did not start: ${error.stderr || error.message}`);
  }
  const values = Object.fromEntries(out.trim().split('\n').map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]));
  const apiUrl = values.API_URL;
  return {
    apiUrl,
    origin: new URL(apiUrl).origin,
    databaseUrl: values.DATABASE_URL,
    mails() {
      if (!existsSync(mailFile)) return [];
      return readFileSync(mailFile, 'utf8').trim().split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
    googleKnows(plan) {
      writeFileSync(googleFile, JSON.stringify(plan));
    },
    async sql(text) {
      const { stdout } = await run(join(pg_bin, 'psql'), [values.DATABASE_URL, '-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-c', text]);
      return stdout.trim();
    },
    async stop() {
      await run(script, ['stop', dir]).catch(() => {});
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

async function call(apiUrl, path, body) {
  const response = await fetch(`${apiUrl}${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) throw new Error(`${path}: ${response.status} ${JSON.stringify(json)}`);
  return json.data;
}

const PASSWORD = 'Kuyumcu!2026';

/**
 * One company with a user of each role, each signed in through the service: role → the fields
 * a session starts with (token, userId, name, role, companyId).
 */
export async function sign_in_each_role(backend) {
  const owner = await call(backend.apiUrl, '/auth/register', {
    company_name: 'Altın Kuyumculuk Ltd.',
    owner_name: 'Ayşe Yılmaz',
    username: 'ayse',
    email: 'ayse@example.com',
    password: PASSWORD,
  });
  // The service has no user administration yet: the staff get the owner's password hash.
  for (const [username, name, role] of [['izleyici', 'Mehmet Demir', 'VIEWER'], ['usta', 'Hasan Usta', 'CRAFTSMAN']]) {
    await backend.sql(`INSERT INTO users (company_id, username, name, role, password_hash)
      SELECT company_id, '${username}', '${name}', '${role}', password_hash FROM users WHERE username = 'ayse'`);
  }
  const sessions = {};
  for (const username of ['ayse', 'izleyici', 'usta']) {
    const s = username === 'ayse' ? owner : await call(backend.apiUrl, '/auth/login', { username, password: PASSWORD });
    sessions[s.role] = { token: s.token, userId: s.user_id, name: s.name, role: s.role, companyId: s.company_id };
  }
  return sessions;
}

/** The text redux-persist keeps under persist:auth for a session. */
export function persisted_auth(session) {
  const fields = { token: null, userId: null, name: null, role: null, companyId: null, activeCompanyId: null, ...session };
  const stored = Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, JSON.stringify(v)]));
  stored._persist = JSON.stringify({ version: -1, rehydrated: true });
  return JSON.stringify(stored);
}
