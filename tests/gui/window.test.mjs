// The real window under Xvfb, driven through WebKitWebDriver: the page comes from the asset
// scheme, the door to the host works both ways, and the door is shut to everything else.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { Driver, appEnv, makeHome, removeHome } from './lib/webdriver.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';

const binary = arg('binary');
const artifacts = arg('artifacts', 'artifacts/gui');
mkdirSync(artifacts, { recursive: true });
const home = makeHome();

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
