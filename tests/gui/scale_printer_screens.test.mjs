// The scale and printer screens in the real window, signed in with a session of the real service:
// a scale simulated on a pseudo-terminal, connected from its card, drives the scale tool's live
// figure; a test page from a stored printer's card reaches a printer listening on loopback.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import net from 'node:net';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { backend_available, seed_company, start_backend } from '../../web/e2e/lib/backend.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';
import { open_signed_in_window } from './lib/signed_in_window.mjs';

const binary = arg('binary');
const artifacts = arg('artifacts', 'artifacts/gui');
mkdirSync(artifacts, { recursive: true });
if (!backend_available()) {
  console.log('skip scale_printer_screens: no built brenvika-api (or not root)');
  process.exit(0);
}
const here = dirname(fileURLToPath(import.meta.url));

// A printer on 127.0.0.1 that keeps what each connection sent.
function recordingPrinter() {
  const received = [];
  const server = net.createServer((socket) => {
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('end', () => received.push(Buffer.concat(chunks)));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port, received })));
}

// The simulated scale sends "S S     12.345 g" every 100 ms while its port is open.
function simulatedScale() {
  const child = spawn('/usr/bin/python3', [join(here, 'lib/pty_scale.py')], { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once('line', (line) => resolve({ child, port: line.trim() }));
    child.once('exit', (code) => reject(new Error(`the simulated scale ended (${code})`)));
  });
}

const click = (selector, text) => `
  const found = [...document.querySelectorAll(${JSON.stringify(selector)})].find((b) => b.textContent.trim() === ${JSON.stringify(text)});
  if (!found) return false;
  found.click();
  return true;`;

const backend = await start_backend();
const printer = await recordingPrinter();
const scale = await simulatedScale();
let failed = 0;
let window;
try {
  const company = await seed_company(backend);
  const owner = company.sessions.OWNER;
  const saved = await fetch(`${backend.apiUrl}/printer-configs`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${owner.token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({
      id: '5b0e6c1a-8f2d-4e3b-9a7c-1d2e3f4a5b6c', name: 'Kasa', connection: { type: 'tcp', ip: '127.0.0.1', port: printer.port },
      codepage: 61, paperPreset: '80mm', dotWidth: 576, autoCut: true, feedLines: 0, isDefault: true, createdAt: '2026-12-18T04:00:00.000Z',
    }),
  });
  assertEqual(saved.status, 200);
  window = await open_signed_in_window({ binary, apiUrl: backend.apiUrl, session: owner, route: '/settings', screen: 'settings', artifacts });
  const { driver } = window;
  failed += await runSteps('scale_printer_screens', [
    ['a test page from the printer card reaches the loopback printer', async () => {
      await driver.waitFor('return document.querySelector("[data-slot=printer-card]") !== null');
      assert(await driver.execute(click('[data-slot=printer-card] button', 'Test Baskısı')), 'no test-print button');
      await driver.waitFor('return document.body.textContent.includes("Test sayfası başarıyla gönderildi.")');
      const deadline = Date.now() + 5000;
      while (printer.received.length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
      assertEqual(printer.received.length, 1);
      // ESC @ first, and the printer's name among the lines.
      assertEqual([...printer.received[0].subarray(0, 2)], [0x1b, 0x40]);
      assert(printer.received[0].includes(Buffer.from('Kasa')), printer.received[0].toString('latin1'));
    }],
    ['a scale connected from its card drives the live figure of the tool', async () => {
      const r = await driver.executeAsync(`return await window.vostHost.invoke('save_scale_config', { config: args[0] });`, [{
        id: 'tezgah', name: 'Tezgâh', transport: { type: 'serial', port: scale.port, settings: { baudRate: 9600, dataBits: 8, parity: 'none', stopBits: 1 } },
        protocol: 'mt-sics', defaultUnit: 'g', stability: { samples: 5, toleranceUg: 2000 }, autoConnect: false,
      }]);
      assert(r.ok, JSON.stringify(r));
      // The page learns of the new scale as it starts.
      await driver.execute('location.reload()');
      await driver.waitFor('return document.querySelector("[data-slot=scale-card]") !== null');
      assert(await driver.execute(click('[data-slot=scale-card] button', 'Bağlan')), 'no connect button');
      await driver.waitFor('return document.querySelector("[data-slot=scale-card] [data-status=connected]") !== null');
      await window.go('/tools', 'tools');
      // The tabs switch on a press of the button, which a scripted click() does not make.
      assert(await driver.execute(`
        const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent.trim() === 'Canlı Terazi');
        tab?.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
        return tab !== undefined;`), 'no scale tab');
      await driver.waitFor('return document.querySelector("[data-slot=live-weight-value]")?.textContent === "12,345"');
      await driver.waitFor('return document.querySelector("[data-slot=live-weight-state]")?.textContent === "Stabil"');
      const file = await window.screenshot('scale-tool-live');
      const colours = Number(execFileSync('identify', ['-format', '%k', file], { encoding: 'utf8' }));
      assert(colours > 16, `screenshot ${file} has ${colours} colours`);
    }],
  ]);
} finally {
  await window?.close();
  scale.child.stdin.end();
  scale.child.kill('SIGTERM');
  printer.server.close();
  await backend.stop();
}
process.exit(failed ? 1 : 0);
