// Measures the host's window against a bare WebKitGTK window serving the same page:
//  - exec → DOMContentLoaded (median of N starts),
//  - total RSS of the program and its web processes once loaded (median),
//  - page → host → page round trip of a small sync command (median and p99 in the page).
// Run under Xvfb: xvfb-run -a node window_bench.mjs --host <vost-desktop> --bare <bare_window>
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { Driver, appEnv, makeHome, removeHome } from '../../tests/gui/lib/webdriver.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(arg('runs', '10'));
const programs = { host: arg('host'), bare: arg('bare') };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function treeRssKb(rootPid) {
  const children = new Map();
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(pid));
    } catch {}
  }
  let total = 0;
  const stack = [rootPid];
  while (stack.length) {
    const pid = stack.pop();
    try {
      const m = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (m) total += Number(m[1]);
    } catch {}
    stack.push(...(children.get(pid) || []));
  }
  return total;
}

async function startOnce(binary) {
  const home = makeHome('vost-bench-');
  const child = spawn(binary, [], { env: { ...process.env, ...appEnv(home) }, stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  const dcl = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${binary}: no DOMContentLoaded`)), 20000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /DOMContentLoaded after ([\d.]+) s/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]) * 1000);
      }
    });
  });
  await sleep(1500);
  const rss = treeRssKb(child.pid);
  child.kill('SIGTERM');
  await new Promise((r) => child.once('exit', r));
  removeHome(home);
  return { dcl, rss };
}

async function roundTrip(binary, script) {
  const home = makeHome('vost-bench-');
  const driver = await Driver.start({ env: appEnv(home) });
  try {
    await driver.newSession(binary);
    await driver.waitFor('return document.readyState === "complete"');
    const r = await driver.executeAsync(`
      // The page's clock is coarse (1 ms), so each sample is the mean of a batch of 50 calls.
      const samples = [];
      for (let b = 0; b < 110; b++) {
        const t = performance.now();
        for (let i = 0; i < 50; i++) { ${script} }
        if (b >= 10) samples.push((performance.now() - t) / 50);
      }
      samples.sort((a, b) => a - b);
      return { median: samples[Math.floor(samples.length / 2)], p99: samples[Math.floor(samples.length * 0.99)] };`);
    if (!r.ok) throw new Error(r.error);
    return r.value;
  } finally {
    await driver.stop();
    removeHome(home);
  }
}

const results = { host: { dcl: [], rss: [] }, bare: { dcl: [], rss: [] } };
for (let i = 0; i < runs; i++) {
  for (const name of ['bare', 'host']) {
    const { dcl, rss } = await startOnce(programs[name]);
    results[name].dcl.push(dcl);
    results[name].rss.push(rss);
  }
}
const hostTrip = await roundTrip(programs.host, 'await window.vostHost.invoke("get_startup_state");');
const bareTrip = await roundTrip(programs.bare,
  'JSON.parse(await window.webkit.messageHandlers.bare.postMessage(JSON.stringify({ kind: "ping" })));');

const row = (label, host, bare, unit) =>
  console.log(`${label.padEnd(34)} host ${host.toFixed(2).padStart(8)} ${unit}   bare ${bare.toFixed(2).padStart(8)} ${unit}   ratio ${(host / bare).toFixed(3)}`);
console.log(`window benchmark, ${runs} starts each (medians)`);
row('exec -> DOMContentLoaded', median(results.host.dcl), median(results.bare.dcl), 'ms');
row('RSS of program + web processes', median(results.host.rss) / 1024, median(results.bare.rss) / 1024, 'MB');
row('command round trip, median of batches', hostTrip.median * 1000, bareTrip.median * 1000, 'us');
row('command round trip, p99 of batches', hostTrip.p99 * 1000, bareTrip.p99 * 1000, 'us');
