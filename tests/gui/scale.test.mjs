// A scale on a pseudo-terminal, driven from the page in the real window: its configuration is
// saved in the app's data directory, it connects, its weights reach the page as "scale-weight",
// a tare reaches the scale byte for byte, and it disconnects.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { Driver, appEnv, makeHome, removeHome } from './lib/webdriver.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';

const binary = arg('binary');
const here = dirname(fileURLToPath(import.meta.url));
const { identifier } = JSON.parse(readFileSync(join(here, '../../web/app.config.json'), 'utf8'));
const home = makeHome();

async function waitUntil(predicate, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await predicate())) {
    if (Date.now() > deadline) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The simulated scale: its first line is the port, then one line per command it receives.
const scale = spawn('/usr/bin/python3', [join(here, 'lib/pty_scale.py')], { stdio: ['pipe', 'pipe', 'inherit'] });
const received = [];
const port = await new Promise((resolve, reject) => {
  const lines = createInterface({ input: scale.stdout });
  let first = true;
  lines.on('line', (line) => {
    if (first) {
      first = false;
      resolve(line.trim());
    } else if (line.startsWith('RX ')) {
      received.push(Buffer.from(line.slice(3), 'hex').toString('latin1'));
    }
  });
  scale.once('exit', (code) => reject(new Error(`the simulated scale ended (${code})`)));
});

const config = {
  id: 'tezgah',
  name: 'Tezgah terazisi',
  transport: { type: 'serial', port, settings: { baudRate: 9600, dataBits: 8, parity: 'none', stopBits: 1 } },
  protocol: 'mt-sics',
  defaultUnit: 'g',
  stability: { samples: 5, toleranceUg: 2000 },
  autoConnect: false,
};

let driver = await Driver.start({ env: appEnv(home) });
const invoke = (cmd, args) =>
  driver.executeAsync(`return await window.vostHost.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)});`);
const page = (script) => driver.executeAsync(script);

let failed = 0;
try {
  await driver.newSession(binary);
  await driver.waitFor('return document.readyState === "complete" && typeof window.vostHost === "object"');
  failed += await runSteps('scale', [
    ['the configuration is saved in the app data directory', async () => {
      const r = await invoke('save_scale_config', { config });
      assert(r.ok, JSON.stringify(r));
      assertEqual(r.value.activeId, 'tezgah');
      const file = join(home, '.local/share', identifier, 'scales.json');
      assert(existsSync(file), `${file} missing`);
      assertEqual(JSON.parse(readFileSync(file, 'utf8')), r.value);
    }],
    ['connected, its weights reach the page', async () => {
      const listening = await page(`
        window.__weights = [];
        window.__connections = [];
        await window.vostHost.listen('scale-weight', (e) => window.__weights.push(e.payload));
        await window.vostHost.listen('scale-connection', (e) => window.__connections.push(e.payload));
        return true;`);
      assertEqual(listening, { ok: true, value: true });
      assertEqual(await invoke('connect_scale', { id: 'tezgah' }), { ok: true, value: null });
      await driver.waitFor('return window.__weights.length >= 2');
      const [first] = await driver.execute('return window.__weights');
      assertEqual(first.scaleId, 'tezgah');
      assertEqual(first.weight.micrograms, 12345000);
      assertEqual(first.weight.unit, 'g');
      assertEqual(first.weight.stable, true);
      assertEqual(await invoke('get_scale_status', { id: 'tezgah' }), { ok: true, value: { status: 'connected' } });
    }],
    ['a tare from the page reaches the scale', async () => {
      assertEqual(await invoke('tare_scale', { id: 'tezgah' }), { ok: true, value: null });
      await waitUntil(() => received.includes('T\r\n'));
    }],
    ['disconnected, the page hears it and the weights stop', async () => {
      assertEqual(await invoke('disconnect_scale', { id: 'tezgah' }), { ok: true, value: null });
      await driver.waitFor(`return window.__connections.some((c) => c.scaleId === 'tezgah' && c.status === 'disconnected')`);
      assertEqual(await invoke('get_scale_status', { id: 'tezgah' }), { ok: true, value: { status: 'disconnected' } });
      await new Promise((r) => setTimeout(r, 300));
      const settled = await driver.execute('return window.__weights.length');
      await new Promise((r) => setTimeout(r, 500));
      assertEqual(await driver.execute('return window.__weights.length'), settled);
    }],
    ['a failing scale command rejects with the scale error object', async () => {
      const r = await page(`
        try { await window.vostHost.invoke('tare_scale', { id: 'yok' }); return 'resolved'; }
        catch (error) { return error; }`);
      assertEqual(r, { ok: true, value: { kind: 'notFound', code: 'SCALE-112', message: 'yok' } });
    }],
  ]);
} finally {
  await driver.stop();
  scale.stdin.end();
  scale.kill('SIGTERM');
  removeHome(home);
}
process.exit(failed ? 1 : 0);
