/// <reference types="node" />
// A loopback HTTP server for tests that records every request (method, raw path with query,
// headers, body text) and answers through a function the test gives. Port: VOST_TEST_HTTP_PORT,
// or any free one.
import { createServer, type IncomingHttpHeaders, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

export interface RecordedRequest {
  method: string;
  /** The request target: path and query as sent. */
  url: string;
  headers: IncomingHttpHeaders;
  body: string;
}

export interface Reply {
  status?: number;
  /** JSON-encoded unless it is a string. */
  body?: unknown;
  headers?: Record<string, string>;
}

/** A reply, or a function that writes the response itself (to hold it, cut it short…). */
export type Responder = (request: RecordedRequest) => Reply | ((res: ServerResponse) => void) | Promise<Reply>;

export interface RecordingServer {
  origin: string;
  port: number;
  requests: RecordedRequest[];
  respond: Responder;
  close(): Promise<void>;
}

export async function start_recording_server(
  respond: Responder = () => ({ body: { data: null } }),
  { host = '127.0.0.1', port = Number(process.env.VOST_TEST_HTTP_PORT ?? 0) }: { host?: string; port?: number } = {},
): Promise<RecordingServer> {
  const sockets = new Set<import('node:net').Socket>();
  const recording: RecordingServer = {
    origin: '',
    port: 0,
    requests: [],
    respond,
    close: () =>
      new Promise((resolve) => {
        for (const s of sockets) s.destroy();
        server.close(() => resolve());
      }),
  };
  const server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', async () => {
      const request: RecordedRequest = {
        method: req.method ?? '',
        url: req.url ?? '',
        headers: req.headers,
        body: Buffer.concat(chunks).toString('utf8'),
      };
      recording.requests.push(request);
      const reply = await recording.respond(request);
      if (typeof reply === 'function') return reply(res);
      const body = reply.body === undefined ? '' : typeof reply.body === 'string' ? reply.body : JSON.stringify(reply.body);
      res.writeHead(reply.status ?? 200, {
        'Content-Type': typeof reply.body === 'string' ? 'text/plain; charset=utf-8' : 'application/json',
        ...reply.headers,
      });
      res.end(body);
    });
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve());
  });
  const address = server.address() as AddressInfo;
  recording.port = address.port;
  recording.origin = `http://${host}:${address.port}`;
  return recording;
}
