// A transaction's receipt printed from the transactions list in the real window, signed in with a
// session of the real service: the bytes that reach a printer listening on loopback are those of
// the golden file web/src/features/receipts/__fixtures__/window-receipt.bin (only the moment of
// printing in its footer differs, as the window's clock cannot be set); shared, the receipt's
// image lands in the downloads folder.
import { randomUUID } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { join } from 'node:path';
import { backend_available, seed_company, start_backend } from '../../web/e2e/lib/backend.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';
import { open_signed_in_window } from './lib/signed_in_window.mjs';

const binary = arg('binary');
const artifacts = arg('artifacts', 'artifacts/gui');
mkdirSync(artifacts, { recursive: true });
if (!backend_available()) {
  console.log('skip receipt_print: no built brenvika-api (or not root)');
  process.exit(0);
}
const golden = readFileSync(new URL('../../web/src/features/receipts/__fixtures__/window-receipt.bin', import.meta.url));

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

async function until(predicate, ms = 8000) {
  const deadline = Date.now() + ms;
  while (!predicate()) {
    if (Date.now() > deadline) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 20));
  }
}

const STAMP = /\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d/g;

/** The bytes with the footer's moment of printing put back to the golden file's. */
function at_golden_moment(bytes) {
  const text = bytes.toString('latin1');
  const stamps = [...text.matchAll(STAMP)];
  const wanted = [...golden.toString('latin1').matchAll(STAMP)].at(-1)[0];
  assert(stamps.length > 0, 'no moment of printing in the footer');
  const last = stamps.at(-1);
  return Buffer.from(text.slice(0, last.index) + wanted + text.slice(last.index + wanted.length), 'latin1');
}

const click = (selector, label) => `
  const found = [...document.querySelectorAll(${JSON.stringify(selector)})].find((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === ${JSON.stringify(label)});
  if (!found) return false;
  found.click();
  return true;`;

const backend = await start_backend();
const printer = await recordingPrinter();
let failed = 0;
let window;
try {
  // The transaction of the golden file: made at 14:30 in Istanbul on 18 December 2026.
  await backend.setNow('2026-12-18T11:30:00Z');
  const company = await seed_company(backend);
  const owner = company.sessions.OWNER;
  const service = async (method, path, body) => {
    const r = await fetch(`${backend.apiUrl}${path}`, {
      method,
      headers: { Authorization: `Bearer ${owner.token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    assert(r.ok, `${method} ${path}: ${r.status} ${await r.text()}`);
  };
  // The service has no operation that makes an account yet.
  const account = await backend.sql(`INSERT INTO accounts (company_id, name, type) VALUES ('${company.id}', 'Şükrü Ağaoğlu', 'CUSTOMER') RETURNING id`);
  await service('POST', '/transactions', {
    type: 'GOLD_RECEIVED',
    account_id: account,
    lines: [{ line_type: 'GOLD', direction: 'IN', product_name: 'Çiçek Ürünleri', weight_grams: 10, millesimal_fineness: 916 }],
  });
  await service('POST', '/printer-configs', {
    id: randomUUID(), name: 'Kasa', connection: { type: 'tcp', ip: '127.0.0.1', port: printer.port }, codepage: 61, paperPreset: '80mm',
    dotWidth: 576, autoCut: true, feedLines: 3, isDefault: true, createdAt: '2026-12-18T04:00:00.000Z', fontTemplate: 'A',
  });
  window = await open_signed_in_window({
    binary, apiUrl: backend.apiUrl, session: owner, route: '/transactions?from=2026-12-18&to=2026-12-18', screen: 'transactions', artifacts,
  });
  const { driver } = window;
  failed += await runSteps('receipt_print', [
    ['the receipt from the list reaches the loopback printer as its golden file', async () => {
      await driver.waitFor('return document.querySelector("[data-slot=transaction-row]") !== null');
      assert(await driver.execute(click('[data-slot=transaction-row] button', 'Fiş')), 'no receipt button');
      await driver.waitFor('return document.querySelector("[data-dialog=receipt] [data-slot=receipt-preview] img") !== null');
      await window.screenshot('receipt-preview');
      assert(await driver.execute(click('[data-dialog=receipt] button', 'Yazdır')), 'no print button');
      await driver.waitFor('return document.body.textContent.includes("Fiş yazıcıya gönderildi.")');
      await until(() => printer.received.length === 1);
      const got = at_golden_moment(printer.received[0]);
      assert(got.equals(golden), `the bytes differ from the golden file:\n${got.toString('hex')}\n${golden.toString('hex')}`);
    }],
    ['shared, the receipt image lands in the downloads folder', async () => {
      // Where xdg-user-dir finds the downloads folder (the host asks it at each write).
      mkdirSync(join(window.home, '.config'), { recursive: true });
      writeFileSync(join(window.home, '.config/user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
      assert(await driver.execute(click('[data-dialog=receipt] button', 'Paylaş')), 'no share button');
      await driver.waitFor('return document.body.textContent.includes("Fiş görseli indirildi.")');
      const file = join(window.home, 'Downloads', 'Fiş_#1.png');
      assert(existsSync(file), `no ${file}`);
      assertEqual([...readFileSync(file).subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
    }],
  ]);
} finally {
  await window?.close();
  printer.server.close();
  await backend.stop();
}
process.exit(failed ? 1 : 0);
