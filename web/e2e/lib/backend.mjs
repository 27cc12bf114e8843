// The real brenvika-api in front of a throwaway PostgreSQL cluster (run as the unprivileged user
// vosttest), started and stopped through scripts/test-backend, and a company seeded through the
// service's own operations. Parameters (environment): VOST_API_EXE (the service's test build,
// whose "now" tests can set; default <repo>/build/test-bin/brenvika-api), VOST_TEST_PG_PORT and
// VOST_TEST_API_PORT (0 or unset = any free port).
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const repo = fileURLToPath(new URL('../../..', import.meta.url));
export const API_EXE = process.env.VOST_API_EXE ?? join(repo, 'build', 'test-bin', 'brenvika-api');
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

/**
 * A free port held until `release()`, for a setting that must name the service's port before the
 * service starts (a build of the standalone edition): nobody else can take it meanwhile.
 */
export function reserve_port() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({ port: server.address().port, release: () => new Promise((r) => server.close(() => r())) });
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
 * `apiPort`: a port of reserve_port(), released just before the service takes it.
 * Resolves to { apiUrl, origin (of the service), databaseUrl, sql(text), mails(), googleKnows(),
 * setNow(time), stop() }. setNow(time) sets the service's "now" to `time` (a Date or date text;
 * it then runs on; null: the real time again).
 */
export async function start_backend({ origins = [], standIns = false, apiPort: reserved = null } = {}) {
  const pgPort = Number(process.env.VOST_TEST_PG_PORT || 0) || (await free_port());
  const dir = mkdtempSync('/tmp/vost-e2e-');
  const mailFile = join(dir, 'mail.jsonl');
  const googleFile = join(dir, 'google.json');
  const driveFile = join(dir, 'drive.jsonl');
  // How far the service's clock is ahead of the real one, in milliseconds (api/src/clock_for_tests.hpp).
  const clockFile = join(dir, 'clock');
  const env = {
    ...process.env,
    CORS_ORIGIN: ['vost://localhost', 'http://vost.localhost', 'https://vost.localhost', ...origins].join(','),
    LOG_LEVEL: 'warn',
    MAIL_PROVIDER: standIns ? `record:${mailFile}` : '',
    GOOGLE_PROVIDER: standIns ? `standin:${googleFile}` : '',
    DRIVE_PROVIDER: standIns ? `record:${driveFile}` : '',
    BRENVIKA_TEST_CLOCK: clockFile,
  };
  let apiPort = reserved?.port;
  if (reserved) await reserved.release();
  else apiPort = Number(process.env.VOST_TEST_API_PORT || 0) || (await free_port());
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
  const secrets = dirname(values.JWT_SECRET_FILE);
  const others = [];
  return {
    apiUrl,
    /** Another service process on the same database and secrets; resolves to its API address. */
    async startAnotherApi() {
      const port = await free_port();
      const child = spawn(API_EXE, [], {
        env: {
          ...env,
          API_PORT: String(port),
          DATABASE_URL: values.DATABASE_URL,
          JWT_SECRET: readFileSync(join(secrets, 'jwt_secret'), 'utf8').trim(),
          HMAC_KEY: readFileSync(join(secrets, 'hmac_key'), 'utf8').trim(),
          GOOGLE_TOKEN_DIR: secrets,
        },
        stdio: 'ignore',
      });
      others.push(child);
      const url = `http://127.0.0.1:${port}/api/v1`;
      for (let i = 0; i < 400; i++) {
        if (await fetch(`http://127.0.0.1:${port}/health`).then((r) => r.ok, () => false)) return url;
        await new Promise((r) => setTimeout(r, 50));
      }
      throw new Error('the second brenvika-api did not start');
    },
    origin: new URL(apiUrl).origin,
    databaseUrl: values.DATABASE_URL,
    mails() {
      if (!existsSync(mailFile)) return [];
      return readFileSync(mailFile, 'utf8').trim().split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
    /** The sheets the recording Drive provider was sent, oldest first. */
    sheets() {
      if (!existsSync(driveFile)) return [];
      return readFileSync(driveFile, 'utf8').trim().split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
    googleKnows(plan) {
      writeFileSync(googleFile, JSON.stringify(plan));
    },
    setNow(time) {
      writeFileSync(clockFile, time === null ? '' : String(new Date(time).getTime() - Date.now()));
    },
    async sql(text) {
      const { stdout } = await run(join(pg_bin, 'psql'), [values.DATABASE_URL, '-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-c', text]);
      return stdout.trim();
    },
    async stop() {
      for (const child of others) child.kill();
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

export const PASSWORD = 'Kuyumcu!2026';

const session_of = (s) => ({ token: s.token, userId: s.user_id, name: s.name, role: s.role, companyId: s.company_id });

/** Signs `username` in through the service: the fields a session starts with. */
export async function sign_in(backend, username, password = PASSWORD) {
  return session_of(await call(backend.apiUrl, '/auth/login', { username, password }));
}

/**
 * A company registered through the service (POST /auth/register) with a viewer and a craftsman
 * beside its owner, each signed in through the service. `prefix` keeps the user names of several
 * companies of one service apart. Every address counts as confirmed. Resolves to { id, name, users: role → { username, name },
 * sessions: role → session fields }.
 */
export async function seed_company(backend, { name = 'Altın Kuyumculuk Ltd.', prefix = '' } = {}) {
  const users = {
    OWNER: { username: `${prefix}ayse`, name: 'Ayşe Yılmaz' },
    VIEWER: { username: `${prefix}izleyici`, name: 'Mehmet Demir' },
    CRAFTSMAN: { username: `${prefix}usta`, name: 'Hasan Usta' },
  };
  const owner = await call(backend.apiUrl, '/auth/register', {
    company_name: name,
    owner_name: users.OWNER.name,
    username: users.OWNER.username,
    email: `${users.OWNER.username}@example.com`,
    password: PASSWORD,
  });
  await insert_staff_without_an_operation(backend, owner.company_id, { VIEWER: users.VIEWER, CRAFTSMAN: users.CRAFTSMAN });
  // Confirmed addresses, or the online edition's verification veil covers every screen; the
  // verification itself is tested in signin.test.mjs.
  await backend.sql(`UPDATE users SET email_verified = true WHERE company_id = '${owner.company_id}'`);
  const sessions = { OWNER: session_of(owner) };
  for (const role of ['VIEWER', 'CRAFTSMAN']) sessions[role] = await sign_in(backend, users[role].username);
  return { id: owner.company_id, name, users, sessions };
}

/**
 * The one seed that goes round the service: it has no operation yet that adds a user of a role,
 * so the staff are written into the table with the owner's password hash. Replace it with that
 * operation once the service has it.
 */
async function insert_staff_without_an_operation(backend, companyId, staff) {
  const quote = (text) => `'${String(text).replaceAll("'", "''")}'`;
  for (const [role, { username, name }] of Object.entries(staff)) {
    await backend.sql(`INSERT INTO users (company_id, username, name, role, password_hash)
      SELECT company_id, ${quote(username)}, ${quote(name)}, ${quote(role)}, password_hash
      FROM users WHERE company_id = ${quote(companyId)} AND role = 'OWNER'`);
  }
}

/**
 * One company with a user of each role, each signed in through the service: role → the fields
 * a session starts with (token, userId, name, role, companyId).
 */
export async function sign_in_each_role(backend) {
  return (await seed_company(backend)).sessions;
}

/** The text redux-persist keeps under persist:auth for a session. */
export function persisted_auth(session) {
  const fields = { token: null, userId: null, name: null, role: null, companyId: null, activeCompanyId: null, ...session };
  const stored = Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, JSON.stringify(v)]));
  stored._persist = JSON.stringify({ version: -1, rehydrated: true });
  return JSON.stringify(stored);
}
