// A receipt printed from the page in the real window reaches a printer listening on loopback.
import net from 'node:net';
import { Driver, appEnv, makeHome, removeHome } from './lib/webdriver.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';

const binary = arg('binary');
const home = makeHome();

// A printer on 127.0.0.1 that keeps what each connection sent.
function recordingPrinter() {
  const received = [];
  const server = net.createServer((socket) => {
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('end', () => received.push(Buffer.concat(chunks)));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port, received }));
  });
}

async function waitUntil(predicate, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (!predicate()) {
    if (Date.now() > deadline) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 20));
  }
}

const printer = await recordingPrinter();
const config = {
  id: 'p1',
  name: 'Kasa',
  connection: { type: 'tcp', ip: '127.0.0.1', port: printer.port },
  paperPreset: '80mm',
  dotWidth: 576,
  autoCut: true,
  isDefault: true,
  createdAt: '2025-03-07T14:05:00Z',
  feedLines: 3,
};
// ESC @, "Fiş No: 7" in UTF-8, two line feeds, a partial cut.
const receipt = Buffer.from([0x1b, 0x40, ...Buffer.from('Fiş No: 7', 'utf8'), 0x0a, 0x0a, 0x1d, 0x56, 0x01]);

let driver = await Driver.start({ env: appEnv(home) });
const invoke = (cmd, args) =>
  driver.executeAsync(`return await window.vostHost.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)});`);

let failed = 0;
try {
  await driver.newSession(binary);
  await driver.waitFor('return document.readyState === "complete" && typeof window.vostHost === "object"');
  failed += await runSteps('print', [
    ['a receipt from the page reaches the printer byte for byte', async () => {
      const r = await invoke('print_raw_escpos', { base64Escpos: receipt.toString('base64'), config });
      assertEqual(r, { ok: true, value: null });
      await waitUntil(() => printer.received.length === 1);
      assert(printer.received[0].equals(receipt), `received ${printer.received[0].toString('hex')}`);
    }],
    ['a refused print answers with its text and sends nothing', async () => {
      const r = await invoke('print_raw_escpos', { base64Escpos: '', config });
      assertEqual(r, { ok: false, error: '"Gönderilecek ESC/POS baytı boş."' });
      await new Promise((r) => setTimeout(r, 200));
      assertEqual(printer.received.length, 1);
    }],
  ]);
} finally {
  await driver.stop();
  printer.server.close();
  removeHome(home);
}
process.exit(failed ? 1 : 0);
