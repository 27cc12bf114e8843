/// <reference types="node" />
// How long vault discovery takes to walk one subnet on loopback: every address refused, and with
// one vault answering. Each probe is a real connection attempt; the batches of 25 run in parallel.
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, bench, describe } from 'vitest';
import { discover_vault_servers, type DiscoverySettings } from './discovery';

let port = 0;
let close = () => {};

beforeAll(async () => {
  const vault = createServer((_req, res) => res.writeHead(200, { 'Content-Type': 'application/json' }).end('{"status":"ok","service":"vost"}'));
  await new Promise<void>((resolve) => vault.listen(0, '127.0.0.200', () => resolve()));
  port = (vault.address() as AddressInfo).port;
  close = () => vault.close();
});
afterAll(() => close());

const settings = (subnets: string[]): DiscoverySettings => ({
  port,
  hostNames: [],
  subnets,
  localPrefix: null,
  batchSize: 25,
  batchTimeoutMs: 700,
  hostNameTimeoutMs: 1500,
});

describe('vault discovery on loopback', () => {
  bench('one /24 with a vault (127.0.0.0/24)', async () => {
    await discover_vault_servers({}, settings(['127.0.0']));
  }, { iterations: 10 });
  bench('one /24 with nothing listening (127.0.9.0/24)', async () => {
    await discover_vault_servers({}, settings(['127.0.9']));
  }, { iterations: 10 });
});
