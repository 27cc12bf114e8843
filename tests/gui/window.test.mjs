// The real window under Xvfb, driven through WebKitWebDriver: the page comes from the asset
// scheme, the door to the host works both ways, and the door is shut to everything else.
import { mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Driver, appEnv, makeHome, removeHome } from './lib/webdriver.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';

const binary = arg('binary');
const artifacts = arg('artifacts', 'artifacts/gui');
mkdirSync(artifacts, { recursive: true });
const home = makeHome();
const distAssets = fileURLToPath(new URL('../../web/dist/assets/', import.meta.url));

let driver = await Driver.start({ env: appEnv(home) });
// The interface keeps its route in the fragment; the document is what counts here.
const documentUrl = async () => (await driver.url()).replace(/#.*$/, '');
const invoke = (cmd, args) =>
  driver.executeAsync(`return await window.vostHost.invoke(${JSON.stringify(cmd)}, ${args === undefined ? 'undefined' : JSON.stringify(args)});`);

let failed = 0;
try {
  await driver.newSession(binary);
  failed += await runSteps('window', [
    ['the page loads from the asset scheme', async () => {
      await driver.waitFor('return document.readyState === "complete"');
      assertEqual(await documentUrl(), 'vost://localhost/index.html');
      assertEqual(await driver.execute('return document.title'), 'Brenvika');
    }],
    ['the door exists and tells the version', async () => {
      assertEqual(await driver.execute('return typeof window.vostHost'), 'object');
      assertEqual(await driver.executeAsync('return await window.vostHost.appVersion();'), { ok: true, value: '0.2.61' });
    }],
    ['an unknown command is rejected with its name', async () => {
      assertEqual(await invoke('no_such_command', {}), { ok: false, error: '"command no_such_command not found"' });
    }],
    ['a sync and an async command answer', async () => {
      assertEqual(await invoke('get_startup_state'), { ok: true, value: { status: 'ready' } });
      assertEqual(await invoke('discover_system_printers', {}), { ok: true, value: [] });
    }],
    ['argument errors name the key and the command', async () => {
      assertEqual(await invoke('connect_scale', {}), { ok: false, error: '"command connect_scale: missing argument id"' });
      const r = await invoke('set_scale_diagnostics_streaming', { id: 'a', enabled: 'true' });
      assert(!r.ok && r.error.includes('invalid argument enabled'), JSON.stringify(r));
    }],
    ['bad messages are refused and the host lives on', async () => {
      for (const args of ['"text"', '[1,2]', 'null', '7']) {
        const r = await driver.executeAsync(`return await window.vostHost.invoke("get_startup_state", ${args});`);
        assert(!r.ok && r.error.includes('must be an object'), `${args}: ${JSON.stringify(r)}`);
      }
      for (const raw of ['"not json"', '"{\\"kind\\":\\"invoke\\"}"', '42', '"' + '['.repeat(5000) + '"']) {
        const r = await driver.executeAsync(`return await window.webkit.messageHandlers.vost.postMessage(${raw});`);
        assert(r.ok && r.value.includes('"ok":false'), `${raw.slice(0, 30)}: ${JSON.stringify(r)}`);
      }
      const lone = await driver.executeAsync('return await window.vostHost.invoke("connect_scale", { id: "\\ud800" });');
      assert(!lone.ok, JSON.stringify(lone));
      assertEqual(await invoke('get_startup_state'), { ok: true, value: { status: 'ready' } });
    }],
    ['an event sent from a worker thread reaches a listener', async () => {
      const r = await driver.executeAsync(`
        const heard = new Promise((resolve) => window.vostHost.listen('test-event', (e) => resolve(e.payload)));
        await window.vostHost.invoke('__test_emit_from_worker', { event: 'test-event', payload: { n: 1, text: '</script>"\\u2028' } });
        return await heard;`);
      assertEqual(r, { ok: true, value: { n: 1, text: '</script>"\u2028' } });
    }],
    ['outside addresses do not load in the window', async () => {
      await driver.execute('window.location.href = "https://example.com/";');
      await new Promise((r) => setTimeout(r, 300));
      assertEqual(await documentUrl(), 'vost://localhost/index.html');
      const r = await driver.executeAsync('return await window.vostHost.openUrl("file:///etc/passwd");');
      assert(!r.ok, JSON.stringify(r));
    }],
    ['frames other than the top one get no door', async () => {
      const r = await driver.executeAsync(`
        const frame = document.createElement('iframe');
        frame.src = 'vost://localhost/index.html';
        const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
        document.body.appendChild(frame);
        await loaded;
        const type = typeof frame.contentWindow.vostHost;
        frame.remove();
        return type;`);
      assertEqual(r, { ok: true, value: 'undefined' });
    }],
    ["a message without the door script's key is refused, whichever frame sends it", async () => {
      // Every frame's script reaches the handler itself; this is what a foreign frame would send.
      const message = JSON.stringify({ kind: 'invoke', cmd: 'get_log_dir', args: {} });
      const r = await driver.executeAsync('return await window.webkit.messageHandlers.vost.postMessage(arguments[0]);', [message]);
      assert(r.ok && r.value.includes('"ok":false') && r.value.includes("does not come from the app's window"), JSON.stringify(r));
      assert((await invoke('get_log_dir')).ok, 'the door itself still answers');
    }],
    ['data: and blob: frames are refused by the page policy', async () => {
      const r = await driver.executeAsync(`
        const refused = [];
        const heard = [];
        const onViolation = (e) => refused.push(e.effectiveDirective + ' ' + e.blockedURI.split(':')[0]);
        const onMessage = (e) => heard.push(String(e.data));
        document.addEventListener('securitypolicyviolation', onViolation);
        window.addEventListener('message', onMessage);
        // Each frame would ask the host for a command and tell the page what it got.
        const body = '<script>window.webkit.messageHandlers.vost.postMessage(JSON.stringify({kind:"invoke",cmd:"get_log_dir",args:{}})).then((a) => parent.postMessage(String(a), "*"), (e) => parent.postMessage("error " + e, "*"));<\/script>';
        const blob = URL.createObjectURL(new Blob([body], { type: 'text/html' }));
        const frames = ['data:text/html,' + encodeURIComponent(body), blob].map((src) => {
          const frame = document.createElement('iframe');
          frame.src = src;
          document.body.appendChild(frame);
          return frame;
        });
        await new Promise((resolve) => setTimeout(resolve, 1000));
        frames.forEach((f) => f.remove());
        document.removeEventListener('securitypolicyviolation', onViolation);
        window.removeEventListener('message', onMessage);
        return { refused: refused.sort(), heard };`);
      assertEqual(r, { ok: true, value: { refused: ['frame-src blob', 'frame-src data'], heard: [] } });
    }],
    ['the page policy lets through what the page loads', async () => {
      // The PDF renderer's chunks, loaded only when the first statement PDF is made.
      const pdfChunks = readdirSync(distAssets).filter((f) => /^(react-pdf\.browser|StatementPdfDocument)-.*\.js$/.test(f));
      assertEqual(pdfChunks.length, 2, `PDF chunks in ${distAssets}: ${pdfChunks}`);
      const r = await driver.executeAsync(`
        const refused = [];
        const onViolation = (e) => refused.push(e.effectiveDirective + ' ' + e.blockedURI);
        document.addEventListener('securitypolicyviolation', onViolation);
        const fonts = (await document.fonts.load('16px "Geist Variable"')).length > 0;
        const chunks = (await Promise.all(arguments[0].map((f) => import('/assets/' + f)))).length;
        // The renderer lays out with WebAssembly and writes in a worker made from a blob.
        const wasm = (await WebAssembly.compile(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]))) instanceof WebAssembly.Module;
        const worker = await new Promise((resolve) => {
          const w = new Worker(URL.createObjectURL(new Blob(['postMessage(6 * 7)'], { type: 'text/javascript' })));
          w.onmessage = (e) => { w.terminate(); resolve(e.data); };
          w.onerror = () => resolve('refused');
        });
        // The service on loopback (and on the LAN, by the same rule): stopped only by the network.
        const service = await fetch('http://127.0.0.1:9/api/v1/health').then(() => 'answered', (e) => 'network ' + e.name);
        await new Promise((resolve) => setTimeout(resolve, 200));
        document.removeEventListener('securitypolicyviolation', onViolation);
        return { fonts, chunks, wasm, worker, service, refused };`, [pdfChunks]);
      assertEqual(r, { ok: true, value: { fonts: true, chunks: 2, wasm: true, worker: 42, service: 'network TypeError', refused: [] } });
    }],
    ['an unknown asset is a 404', async () => {
      const r = await driver.executeAsync('return (await fetch("/no/such/file.js")).status;');
      assertEqual(r, { ok: true, value: 404 });
    }],
    ['the boot splash is gone once the interface mounted', async () => {
      await driver.waitFor('return document.getElementById("root").childElementCount > 0');
      await driver.waitFor('return document.getElementById("boot-splash") === null', { timeoutMs: 3000 });
    }],
    ['local storage is kept for the next start', async () => {
      await driver.execute('localStorage.setItem("vost-gui-probe", "kept");');
      await driver.screenshot(join(artifacts, 'window.png'));
      await driver.deleteSession();
      await driver.newSession(binary);
      await driver.waitFor('return document.readyState === "complete"');
      assertEqual(await driver.execute('return localStorage.getItem("vost-gui-probe")'), 'kept');
    }],
  ]);
} finally {
  await driver.stop();
  removeHome(home);
}
process.exit(failed ? 1 : 0);
