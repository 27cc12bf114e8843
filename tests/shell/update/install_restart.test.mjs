// Install and restart of a real build under Xvfb: the "old" test build is installed in a folder
// of its own and driven through WebKitWebDriver; a loopback feed offers the "new" build as a
// package signed by minisign with the test key. A bad signature is refused and remembered as a
// failed attempt; a good package replaces the install folder; the restart runs the new build in
// the same process, which then reports the update as done.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { copyFileSync, createReadStream, existsSync, mkdirSync, readFileSync, readdirSync, readlinkSync, rmSync, statSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { join } from 'node:path';
import { Driver, appEnv, makeHome, removeHome } from '../../gui/lib/webdriver.mjs';
import { arg, assert, assertEqual, runSteps } from '../../gui/lib/harness.mjs';

const oldBuild = arg('old');
const newBuild = arg('new');
const secretKey = arg('key');
const port = Number(arg('port'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const home = makeHome('vost-update-gui-');
const root = join(home, 'opt', 'Brenvika');
const program = join(root, 'bin', 'vost-desktop');
const work = join(home, 'work');
const marker = join(home, '.local/share/app.brenvika.desktop/update-attempt.json');
const logFile = join(home, '.local/state/app.brenvika.desktop/vost-desktop.log');
mkdirSync(work, { recursive: true });

// An install folder, or the staging folder of a package, holding `binary` as `version`.
function layOut(folder, binary, version) {
  mkdirSync(join(folder, 'bin'), { recursive: true });
  mkdirSync(join(folder, 'share', 'vost-desktop'), { recursive: true });
  copyFileSync(binary, join(folder, 'bin', 'vost-desktop'));
  execFileSync('chmod', ['755', join(folder, 'bin', 'vost-desktop')]);
  writeFileSync(join(folder, 'vost-install.json'), JSON.stringify({ package: 'vost-desktop', version }) + '\n');
}

function sign(file, comment) {
  execFileSync('minisign', ['-S', '-s', secretKey, '-m', file, '-x', `${file}.minisig`, '-t', comment], { stdio: 'ignore' });
  return readFileSync(`${file}.minisig`, 'utf8');
}

const sha256 = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');

layOut(root, oldBuild, '0.2.61');
layOut(join(work, 'staging'), newBuild, '0.2.62');
const packageFile = join(work, 'vost-desktop-0.2.62-linux-x86_64.tar.gz');
execFileSync('tar', ['-czf', packageFile, '-C', join(work, 'staging'), '.']);
const packageSize = statSync(packageFile).size;
const goodSignature = sign(packageFile, 'timestamp:1 file:vost-desktop-0.2.62-linux-x86_64.tar.gz');
writeFileSync(join(work, 'other'), 'not the package');
const badSignature = sign(join(work, 'other'), 'timestamp:1 file:vost-desktop-0.2.62-linux-x86_64.tar.gz');

// The feed on loopback; `signature` decides which package signature it hands out.
let signature = badSignature;
const server = http.createServer((req, res) => {
  if (req.url === '/latest-online.json') {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({
      version: '0.2.62',
      body: 'Yeni sürüm',
      date: '2025-06-01T10:00:00Z',
      packages: { 'linux-x86_64': { url: `http://127.0.0.1:${port}/package.tar.gz`, signature } },
    }));
  } else if (req.url === '/package.tar.gz') {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': packageSize });
    createReadStream(packageFile).pipe(res);
  } else {
    res.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));

// The running copy of the installed program (started by WebKitWebDriver).
function appPids() {
  return readdirSync('/proc').filter((p) => /^\d+$/.test(p)).filter((p) => {
    try {
      return readlinkSync(`/proc/${p}/exe`).startsWith(program);
    } catch {
      return false;
    }
  }).map(Number);
}

async function waitFor(what, check, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

const startedLines = (version) =>
  existsSync(logFile) ? readFileSync(logFile, 'utf8').split('\n').filter((l) => l.includes(`version ${version} started from ${program}`)).length : 0;

let driver = await Driver.start({ env: appEnv(home) });
const invoke = (cmd) => driver.executeAsync(`return await window.vostHost.invoke(${JSON.stringify(cmd)});`);
// Installs with listeners on both update events; answers the call's outcome and the events.
const installWithEvents = () => driver.executeAsync(`
  const events = [];
  const stops = [
    await window.vostHost.listen('app-update-download-progress', (e) => events.push(['progress', e.payload, Object.keys(e.payload)])),
    await window.vostHost.listen('app-update-download-finished', (e) => events.push(['finished', e.payload])),
  ];
  let outcome;
  try {
    outcome = { ok: true, value: await window.vostHost.invoke('install_app_update') };
  } catch (error) {
    outcome = { ok: false, error: String(error && error.message ? error.message : error) };
  }
  await new Promise((r) => setTimeout(r, 200));
  for (const stop of stops) stop();
  return { outcome, events };`);

function checkEvents(events) {
  assert(events.length >= 2, JSON.stringify(events));
  const progress = events.slice(0, -1);
  assertEqual(events[events.length - 1], ['finished', null]);
  let last = 0;
  for (const [name, p, keys] of progress) {
    assertEqual(name, 'progress');
    assertEqual(keys, ['downloaded_bytes', 'total_bytes', 'progress_percent']);
    assert(p.downloaded_bytes > last, `progress goes forward: ${JSON.stringify(progress)}`);
    last = p.downloaded_bytes;
    assertEqual(p.total_bytes, packageSize);
  }
  assertEqual(last, packageSize);
  assertEqual(progress[progress.length - 1][1].progress_percent, 100);
}

let failed = 0;
let pid = 0;
try {
  await driver.newSession(program);
  await driver.waitFor('return document.readyState === "complete"');
  failed += await runSteps('update', [
    ['the installed build runs 0.2.61 and is offered 0.2.62', async () => {
      assertEqual(await driver.executeAsync('return await window.vostHost.appVersion();'), { ok: true, value: '0.2.61' });
      assertEqual(await invoke('get_failed_update_attempt'), { ok: true, value: null });
      assertEqual(await invoke('check_for_app_update'), {
        ok: true,
        value: { configured: true, update: { version: '0.2.62', body: 'Yeni sürüm', date: '2025-06-01T10:00:00Z' } },
      });
    }],
    ['a package with a bad signature is downloaded, refused and remembered', async () => {
      const before = statSync(program).ino;
      const { value } = await installWithEvents();
      assertEqual(value.outcome.ok, false, JSON.stringify(value));
      assert(value.outcome.error.includes('update install failed: the signature does not match the package'), value.outcome.error);
      checkEvents(value.events);
      assertEqual(statSync(program).ino, before, 'the program was not touched');
      assert(!existsSync(join(home, 'opt', '.Brenvika.update')), 'no staging left behind');
      const record = JSON.parse(readFileSync(marker, 'utf8'));
      assertEqual(Object.keys(record), ['from_version', 'target_version', 'attempted_at']);
      assertEqual([record.from_version, record.target_version], ['0.2.61', '0.2.62']);
      assertEqual(await invoke('get_failed_update_attempt'), {
        ok: true, value: { target_version: '0.2.62', attempted_at: record.attempted_at },
      });
    }],
    ['the next start still runs 0.2.61 and reports the failed attempt until it is cleared', async () => {
      await driver.deleteSession();
      await driver.newSession(program);
      await driver.waitFor('return document.readyState === "complete"');
      const record = JSON.parse(readFileSync(marker, 'utf8'));
      assertEqual(await invoke('get_failed_update_attempt'), {
        ok: true, value: { target_version: '0.2.62', attempted_at: record.attempted_at },
      });
      assertEqual(await invoke('clear_failed_update_attempt'), { ok: true, value: null });
      assert(!existsSync(marker), 'the record is gone');
    }],
    ['a good package is installed while the old build keeps running', async () => {
      signature = goodSignature;
      [pid] = appPids();
      assert(pid, 'the running copy is found');
      const { value } = await installWithEvents();
      assertEqual(value.outcome, { ok: true, value: null });
      checkEvents(value.events);
      assertEqual(sha256(program), sha256(newBuild));
      assertEqual(JSON.parse(readFileSync(join(root, 'vost-install.json'), 'utf8')).version, '0.2.62');
      const record = JSON.parse(readFileSync(marker, 'utf8'));
      assertEqual([record.from_version, record.target_version], ['0.2.61', '0.2.62']);
      assertEqual(appPids(), [], 'no process runs the installed file yet');
      assert(readlinkSync(`/proc/${pid}/exe`).endsWith('(deleted)'), 'it still runs the old, replaced file');
      assertEqual(await driver.executeAsync('return await window.vostHost.appVersion();'), { ok: true, value: '0.2.61' });
    }],
    ['the restart runs the installed build in the same process', async () => {
      assertEqual(startedLines('0.2.62'), 0);
      await invoke('restart_after_app_update').catch(() => {});
      await waitFor('the new build in the same process', () => {
        try {
          return readlinkSync(`/proc/${pid}/exe`) === program && startedLines('0.2.62') === 1;
        } catch {
          return false;
        }
      });
      await waitFor('its window', () =>
        execFileSync('xwininfo', ['-root', '-tree']).toString().includes('"Brenvika Online"'));
      assertEqual(appPids(), [pid]);
    }],
    ['the new build reports the update as done and removes the record', async () => {
      process.kill(pid, 'SIGTERM');
      await waitFor('the restarted copy to end', () => !existsSync(`/proc/${pid}`));
      await driver.deleteSession();
      await driver.newSession(program);
      await driver.waitFor('return document.readyState === "complete"');
      assertEqual(await driver.executeAsync('return await window.vostHost.appVersion();'), { ok: true, value: '0.2.62' });
      assertEqual(await invoke('get_failed_update_attempt'), { ok: true, value: null });
      assert(!existsSync(marker), 'the record is gone');
      assertEqual(await invoke('check_for_app_update'), { ok: true, value: { configured: true, update: null } });
    }],
  ]);
} finally {
  for (const p of appPids()) {
    try {
      process.kill(p, 'SIGTERM');
    } catch {}
  }
  await driver.stop();
  server.close();
  removeHome(home);
}
process.exit(failed ? 1 : 0);
