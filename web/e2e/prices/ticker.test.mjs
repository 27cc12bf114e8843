// The header's live prices in Chromium, fed by a local WebSocket server that stands for the
// exchange: ticks reach the ticker and the panel; a closed server shows "Yedek veri" and the page
// connects again.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import http from 'node:http';
import { describe, it } from 'node:test';
import { free_port } from '../lib/backend.mjs';
import { screen_tests, timeout } from '../lib/screen.mjs';

const port = await free_port();
const h = screen_tests({ env: { VITE_PRICE_STREAM_URL: `ws://127.0.0.1:${port}/stream` } });

/** A WebSocket server of the least kind: accepts, sends text frames, drops everyone. */
async function exchange() {
  const sockets = new Set();
  const paths = [];
  const server = http.createServer((_req, res) => res.writeHead(404).end());
  server.on('upgrade', (req, socket) => {
    paths.push(req.url);
    const accept = createHash('sha1').update(`${req.headers['sec-websocket-key']}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`).digest('base64');
    socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
    socket.on('error', () => {});
    socket.on('close', () => sockets.delete(socket));
    sockets.add(socket);
  });
  await new Promise((r) => server.listen(port, '127.0.0.1', r));
  const frame = (text) => {
    const body = Buffer.from(text);
    const head = body.length < 126 ? Buffer.from([0x81, body.length]) : Buffer.from([0x81, 126, body.length >> 8, body.length & 0xff]);
    return Buffer.concat([head, body]);
  };
  return {
    paths,
    connections: () => sockets.size,
    send(message) {
      for (const s of sockets) s.write(frame(typeof message === 'string' ? message : JSON.stringify(message)));
    },
    drop() {
      for (const s of sockets) s.destroy();
    },
    close() {
      for (const s of sockets) s.destroy();
      return new Promise((r) => server.close(r));
    },
  };
}

const tick = (stream, c, o) => ({ stream, data: { c: String(c), o: String(o) } });

describe('live prices', { skip: h.skip, timeout }, () => {
  it('ticks reach the ticker and the panel; a closed stream shows fallback data and reconnects', async () => {
    const server = await exchange();
    const { page, context, errors, missing } = await h.open('OWNER', { route: '/', language: 'tr' });
    const ticker = page.locator('[data-slot="price-ticker"]');
    await ticker.waitFor();
    await page.waitForFunction(() => document.querySelector('[data-slot="price-ticker"] [data-connected="true"]'));
    assert.match(server.paths[0], /^\/stream\?streams=paxgusdt@ticker\/usdttry@ticker\/usdtusd@ticker\/xagusdt@ticker\/eurusdt@ticker$/);

    // Unreadable messages first: none of them moves a price.
    server.send('not json');
    server.send(tick('paxgusdt@ticker', 'NaN', 2600));
    server.send(tick('paxgusdt@ticker', 2700, 0));
    server.send(tick('btcusdt@ticker', 1, 1));
    server.send(tick('usdttry@ticker', 35, 35));
    server.send(tick('usdtusd@ticker', 1, 1));
    server.send(tick('paxgusdt@ticker', 3110.35, 3110.35));
    // 3110.35 / 31.1035 = 100 $/g × 35 = 3.500,00 ₺ for a gram of fine gold.
    await page.locator('[data-slot="price-ticker"] [data-key="has"]').filter({ hasText: '3.500,00' }).waitFor();

    await ticker.click();
    const panel = page.locator('[data-slot="live-rate-panel"]');
    await panel.getByText('Canlı Kur Paneli').waitFor();
    assert.equal(await panel.locator('[data-state]').innerText(), 'Canlı');
    assert.deepEqual(await panel.locator('thead th').allInnerTexts(), ['Parite', 'Alış', 'Satış', 'Değişim']);
    assert.equal(await panel.locator('tr[data-key="has"] td').first().innerText(), '₺3.500,00');
    // No silver ticker yet: no silver row, even with all rates shown.
    await panel.getByRole('button', { name: 'Tüm Kurları Göster' }).click();
    assert.equal(await panel.locator('tr[data-key="silver"]').count(), 0);
    // 3.500 × 0.995 × 1.0035 (the default premium of gram gold).
    assert.equal(await panel.locator('tr[data-key="gram"] td').first().innerText(), '₺3.494,69');
    await panel.getByRole('button', { name: 'Daha Az Göster' }).waitFor();

    server.drop();
    await panel.locator('[data-state="fallback"]').filter({ hasText: 'Yedek veri' }).waitFor();
    assert.equal(await panel.locator('tr[data-key="has"] td').first().innerText(), '₺3.500,00');
    await context.clock.fastForward(2500);
    await panel.locator('[data-state="live"]').waitFor();
    assert.equal(server.paths.length, 2);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
    await server.close();
  });
});
