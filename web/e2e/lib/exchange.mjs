// A stand-in for the exchange's market-data stream: a WebSocket server of the least kind that
// accepts, sends text frames to everyone and can drop them.
import { createHash } from 'node:crypto';
import http from 'node:http';

export async function exchange(port) {
  const sockets = new Set();
  const server = http.createServer((_req, res) => res.writeHead(404).end());
  server.on('upgrade', (req, socket) => {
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
    connections: () => sockets.size,
    /** One ticker message: last price and opening price of a stream. */
    tick(stream, c, o = c) {
      const text = JSON.stringify({ stream, data: { c: String(c), o: String(o) } });
      for (const s of sockets) s.write(frame(text));
    },
    close() {
      for (const s of sockets) s.destroy();
      return new Promise((r) => server.close(r));
    },
  };
}
