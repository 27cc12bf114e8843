// Vault discovery on loopback: the subnet 127.0.0 stands for the local network, services bound to
// single 127.0.0.x addresses stand for vault computers and other devices.
/// <reference types="node" />
import { createServer, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import {
  check_vault_server,
  discover_vault_servers,
  host_order,
  PREFERRED_HOSTS,
  subnet_order,
  type DiscoverySettings,
  type VaultServer,
} from './discovery';

type Answer = { status?: number; body: string } | 'hold';

interface Device {
  host: string;
  answer: Answer;
  hits: number;
  server: Server;
  held: ServerResponse[];
}

const devices: Device[] = [];
let port = 0;

/** A device at `host` on the shared port that answers GET /health with `answer`. */
function device(host: string, answer: Answer): Promise<Device> {
  const d: Device = { host, answer, hits: 0, held: [], server: createServer() };
  d.server.on('request', (req, res) => {
    d.hits++;
    if (req.url !== '/health') return void res.writeHead(404).end();
    if (d.answer === 'hold') return void d.held.push(res);
    res.writeHead(d.answer.status ?? 200, { 'Content-Type': 'application/json' }).end(d.answer.body);
  });
  return new Promise((resolve, reject) => {
    d.server.once('error', reject);
    d.server.listen(port, host, () => {
      port = (d.server.address() as AddressInfo).port;
      devices.push(d);
      resolve(d);
    });
  });
}

const VAULT = { body: JSON.stringify({ status: 'ok', service: 'vost', version: '1.0.0' }) };

let vault: Device;
let others: Record<string, Device>;

beforeAll(async () => {
  // The first one picks a free port (or VOST_TEST_HTTP_PORT); the others share it.
  port = Number(process.env.VOST_TEST_HTTP_PORT ?? 0);
  vault = await device('127.0.0.23', VAULT);
  others = {
    printer: await device('127.0.0.130', { body: '<html>printer</html>' }),
    degraded: await device('127.0.0.131', { body: JSON.stringify({ status: 'degraded', service: 'other' }) }),
    failing: await device('127.0.0.132', { status: 503, body: JSON.stringify({ status: 'ok', service: 'vost' }) }),
    statusOnly: await device('127.0.0.133', { body: JSON.stringify({ status: 'ok' }) }),
    serviceOnly: await device('127.0.0.134', { body: JSON.stringify({ status: 'starting', service: 'vost' }) }),
  };
});

afterAll(async () => {
  for (const d of devices) {
    for (const r of d.held) r.destroy();
    d.server.closeAllConnections();
    await new Promise((r) => d.server.close(r));
  }
});

afterEach(() => {
  for (const d of devices) d.hits = 0;
});

function settings(over: Partial<DiscoverySettings> = {}): DiscoverySettings {
  return { port, hostNames: [], subnets: ['127.0.0'], localPrefix: null, batchSize: 25, batchTimeoutMs: 700, hostNameTimeoutMs: 1500, ...over };
}

const at = (host: string): VaultServer => ({ url: `http://${host}:${port}/api/v1`, host, port });

describe('the order of addresses', () => {
  it('tries the likely hosts first, every host 1-254 once and never 255', () => {
    const order = host_order();
    expect(order.slice(0, PREFERRED_HOSTS.length)).toEqual([1, 2, 10, 11, 20, 50, 100, 101, 110, 150, 200, 201, 210, 254]);
    expect(order.slice(PREFERRED_HOSTS.length, PREFERRED_HOSTS.length + 4)).toEqual([3, 4, 5, 6]);
    expect([...order].sort((a, b) => a - b)).toEqual(Array.from({ length: 254 }, (_, i) => i + 1));
  });

  it('walks the local subnet first and not again among the fallbacks', () => {
    const fallback = ['192.168.1', '192.168.0', '10.0.0', '10.0.1', '172.16.0'];
    expect(subnet_order('192.168.0', fallback)).toEqual(['192.168.0', '192.168.1', '10.0.0', '10.0.1', '172.16.0']);
    expect(subnet_order('10.1.2', fallback)).toEqual(['10.1.2', ...fallback]);
    expect(subnet_order(null, fallback)).toEqual(fallback);
  });
});

describe('discover_vault_servers', () => {
  it('finds the vaults of the subnet and reports the progress after each batch', async () => {
    const events: string[] = [];
    const found = await discover_vault_servers(
      { onFound: (s) => events.push(`found ${s.host}`), onProgress: (n, total) => events.push(`${n}/${total}`) },
      settings(),
    );
    // 127.0.0.23 is in the second batch; .133 and .134 answer as the service does.
    expect(found).toEqual([at('127.0.0.23'), at('127.0.0.133'), at('127.0.0.134')]);
    expect(events.slice(0, 3)).toEqual(['25/254', 'found 127.0.0.23', '50/254']);
    expect(events.filter((e) => e.includes('/'))).toEqual([...Array.from({ length: 10 }, (_, i) => `${(i + 1) * 25}/254`), '254/254']);
    for (const d of [vault, ...Object.values(others)]) expect(d.hits, d.host).toBe(1);
  });

  it('ends with the first fixed host name that answers, without walking a subnet', async () => {
    const progress: Array<[number, number]> = [];
    const found = await discover_vault_servers(
      { onProgress: (n, t) => progress.push([n, t]) },
      settings({ hostNames: ['127.0.0.131', '127.0.0.23', '127.0.0.133'], subnets: ['127.0.0'] }),
    );
    expect(found).toEqual([at('127.0.0.23')]);
    expect(progress).toEqual([[1, 1]]);
    expect([others.degraded!.hits, vault.hits, others.statusOnly!.hits]).toEqual([1, 1, 0]);
  });

  it('walks the local subnet first', async () => {
    const seen: string[] = [];
    const fetchFn = (input: string, init?: RequestInit) => {
      seen.push(new URL(input).hostname);
      return fetch(input, init);
    };
    const found = await discover_vault_servers(
      {},
      settings({ localPrefix: async () => '127.0.0', subnets: ['127.0.1', '127.0.0'], fetchFn }),
    );
    expect(found.map((s) => s.host)).toEqual(['127.0.0.23', '127.0.0.133', '127.0.0.134']);
    expect(seen.slice(0, 2)).toEqual(['127.0.0.1', '127.0.0.2']);
    expect(seen).toHaveLength(508);
    expect(seen.filter((h) => h === '127.0.0.1')).toHaveLength(1);
    expect(seen.indexOf('127.0.1.1')).toBe(254);
  });

  it('stops before the next batch when aborted', async () => {
    const controller = new AbortController();
    const progress: number[] = [];
    const found = await discover_vault_servers(
      {
        signal: controller.signal,
        onProgress: (n) => {
          progress.push(n);
          if (n === 50) controller.abort();
        },
      },
      settings(),
    );
    expect(progress).toEqual([25, 50]);
    expect(found).toEqual([at('127.0.0.23')]);
    expect(others.printer!.hits).toBe(0);
  });

  it('gives a batch its time limit and goes on without the address that did not answer', async () => {
    const slow = await device('127.0.0.2', 'hold');
    const started = performance.now();
    const progress: number[] = [];
    const found = await discover_vault_servers({ onProgress: (n) => progress.push(n) }, settings({ batchTimeoutMs: 300 }));
    expect(found.map((s) => s.host)).toEqual(['127.0.0.23', '127.0.0.133', '127.0.0.134']);
    expect(progress.at(-1)).toBe(254);
    expect(slow.hits).toBe(1);
    expect(performance.now() - started).toBeGreaterThanOrEqual(290);
    slow.answer = VAULT;
  });
});

describe('check_vault_server', () => {
  it.each([
    ['a vault address', () => `http://127.0.0.23:${port}/api/v1`, true],
    ['with a final slash', () => `http://127.0.0.23:${port}/api/v1/`, true],
    ['without the API path', () => `http://127.0.0.23:${port}`, true],
    ['"status" "ok" alone', () => `http://127.0.0.133:${port}/api/v1`, true],
    ['another device', () => `http://127.0.0.130:${port}/api/v1`, false],
    ['another service', () => `http://127.0.0.131:${port}/api/v1`, false],
    ['a failing vault', () => `http://127.0.0.132:${port}/api/v1`, false],
    ['nothing there', () => `http://127.0.0.99:${port}/api/v1`, false],
  ])('%s', async (_name, address, expected) => {
    expect(await check_vault_server(address())).toBe(expected);
  });

  it('gives up after its time-out', async () => {
    await device('127.0.0.40', 'hold');
    const started = performance.now();
    expect(await check_vault_server(`http://127.0.0.40:${port}/api/v1`, { timeoutMs: 200 })).toBe(false);
    expect(performance.now() - started).toBeLessThan(2000);
  });
});
