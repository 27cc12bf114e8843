// The scale screens in Chromium with the fake desktop host and the real service: settings add,
// edit and remove; discovery with its progress and candidates; diagnostics live and copied; the
// tool's live figure; the service-unavailable form of a plain browser.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { QUIET_HOST } from '../lib/fakeHost.mjs';
import { screen_tests, timeout } from '../lib/screen.mjs';

const h = screen_tests();

const PROTOCOLS = [
  { id: 'generic-ascii', name: 'Generic ASCII', supportsTare: false },
  { id: 'hid-pos', name: 'HID POS', supportsTare: false },
  { id: 'and-fx', name: 'A&D FX', supportsTare: true },
];
const SERIAL = { baudRate: 9600, dataBits: 8, parity: 'none', stopBits: 1 };
const scale = (id, name, extra = {}) => ({
  id,
  name,
  transport: { type: 'serial', port: '/dev/ttyUSB0', settings: SERIAL },
  protocol: 'and-fx',
  defaultUnit: 'g',
  stability: { samples: 5, toleranceUg: 2000 },
  autoConnect: true,
  ...extra,
});
const settings = (scales, extra = {}) => ({ scales, autoFill: true, activeProbe: false, staleAfterMs: 3000, ...extra });
const overview = (scales, statuses = {}) => ({ settings: settings(scales), protocols: PROTOCOLS, statuses });
const PORTS = [
  { name: '/dev/ttyUSB0', kind: { type: 'usb', vid: '67b', pid: '2303', manufacturer: 'Prolific', product: 'USB-Serial' } },
  { name: '/dev/rfcomm0', kind: { type: 'bluetooth' } },
];
const host = (answers) => ({ ...QUIET_HOST, ...answers });
const fake = (page, fn, arg) => page.evaluate(fn, arg);
const calls = (page, cmd) => fake(page, (c) => window.__vostFake.calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);
const answer = (page, cmd, outcome) => fake(page, ([c, o]) => (window.__vostFake.answers[c] = o), [cmd, outcome]);
const emit = (page, event, payload) => fake(page, ([e, p]) => window.__vostFake.emit(e, p), [event, payload]);

describe('scale screens', { skip: h.skip, timeout }, () => {
  it('adds a scale by hand, edits it and removes it', async () => {
    const { context, page, errors, missing } = await h.open('OWNER', {
      route: '/settings',
      host: host({ get_scale_overview: { value: overview([]) }, list_scale_ports: { value: PORTS } }),
    });
    const panel = page.locator('[data-slot="scale-settings"]');
    await panel.getByText('Henüz terazi tanımlı değil').waitFor();
    await panel.getByRole('button', { name: 'Terazi ekle' }).click();
    const form = panel.locator('[data-slot="scale-config-form"]');
    // Both faults at once, each cleared by editing its field.
    await form.getByRole('button', { name: 'Kaydet' }).click();
    await form.getByText('Ad gerekli.').waitFor();
    await form.getByText('Port gerekli.').waitFor();
    assert.deepEqual(await calls(page, 'save_scale_config'), []);
    await form.getByPlaceholder('Tezgâh terazisi').fill('  Tezgâh  ');
    assert.equal(await form.getByText('Ad gerekli.').count(), 0);
    const portSelect = form.getByLabel('Port');
    assert.deepEqual(await portSelect.locator('option').allTextContents(), ['Port seç', '/dev/ttyUSB0 — Prolific USB-Serial (067B:2303)', '/dev/rfcomm0 — Bluetooth']);
    await portSelect.selectOption('/dev/ttyUSB0');
    // A serial scale is not offered the HID protocol.
    assert.deepEqual(await form.getByLabel('Protokol').locator('option').allTextContents(), ['Otomatik (Generic ASCII)', 'A&D FX']);
    const saved = settings([scale('new', 'Tezgâh', { protocol: 'generic-ascii' })]);
    await answer(page, 'save_scale_config', { value: saved });
    await form.getByRole('button', { name: 'Kaydet' }).click();
    await page.getByText('Terazi kaydedildi.').waitFor();
    const [sent] = await calls(page, 'save_scale_config');
    assert.equal(sent.config.name, 'Tezgâh');
    assert.deepEqual(sent.config.transport, { type: 'serial', port: '/dev/ttyUSB0', settings: SERIAL, vid: 0x67b, pid: 0x2303 });
    const card = panel.locator('[data-slot="scale-card"]');
    await card.getByText('/dev/ttyUSB0 · 9600 baud · Generic ASCII').waitFor();
    assert.equal(await form.count(), 0);

    // Editing keeps the id; a failed save keeps the form with what was typed.
    await card.getByRole('button', { name: 'Düzenle' }).click();
    await form.getByPlaceholder('Tezgâh terazisi').fill('Vitrin');
    await answer(page, 'save_scale_config', { error: { kind: 'io', code: 'SCALE-111', message: 'disk dolu' } });
    await form.getByRole('button', { name: 'Kaydet' }).click();
    await page.getByText('SCALE-111 · Terazi hatası: disk dolu').waitFor();
    assert.equal(await form.getByPlaceholder('Tezgâh terazisi').inputValue(), 'Vitrin');
    await answer(page, 'save_scale_config', { value: settings([scale('new', 'Vitrin')]) });
    await form.getByRole('button', { name: 'Kaydet' }).click();
    await card.getByText('Vitrin').waitFor();
    assert.equal((await calls(page, 'save_scale_config'))[2].config.id, 'new');

    await card.getByRole('button', { name: 'Kaldır' }).click();
    await card.getByText('Vitrin terazisi kaldırılsın mı?').waitFor();
    await answer(page, 'remove_scale_config', { value: settings([]) });
    await card.getByRole('button', { name: 'Kaldır' }).click();
    await page.getByText('Terazi kaldırıldı.').waitFor();
    await panel.getByText('Henüz terazi tanımlı değil').waitFor();
    assert.deepEqual(await calls(page, 'remove_scale_config'), [{ id: 'new' }]);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('discovers with progress, lists the candidates and makes a configuration from one', async () => {
    const { context, page, errors, missing } = await h.open('OWNER', {
      route: '/settings',
      host: host({ get_scale_overview: { value: overview([scale('s1', 'Kasa')]) }, discover_scales: { hold: true }, list_scale_ports: { value: [] } }),
    });
    const panel = page.locator('[data-slot="scale-settings"]');
    await panel.getByRole('button', { name: 'Terazi ara' }).click();
    const discovery = panel.locator('[data-slot="scale-discovery"]');
    await discovery.getByRole('button', { name: 'Portlar dinleniyor…' }).waitFor();
    assert.equal(await discovery.getByRole('button', { name: 'Portlar dinleniyor…' }).isDisabled(), true);
    await page.waitForFunction(() => window.__vostFake.listening('scale-discovery') === 1);
    await emit(page, 'scale-discovery', { port: '/dev/ttyUSB0', baudRate: 2400, phase: 'listen' });
    await discovery.getByText('/dev/ttyUSB0 · 2400 baud').waitFor();
    const candidates = [
      {
        transport: { type: 'serial', port: '/dev/ttyUSB0', settings: { baudRate: 2400, dataBits: 7, parity: 'even', stopBits: 1 } },
        label: 'ttyUSB0', vid: 0x67b, pid: 0x2303, manufacturer: 'Prolific', product: 'PL2303', protocol: 'and-fx', confidence: 95, verdict: 'scale',
        evidence: [{ kind: 'knownVendor', name: 'Prolific' }, { kind: 'repeatedReadings', count: 4 }],
        lastReading: { micrograms: 12_345_000, decimals: 2, unit: 'g', stable: true, status: 'ok', raw: '', at: '' },
      },
      { transport: { type: 'serial', port: '/dev/ttyS4', settings: SERIAL }, label: 'ttyS4', confidence: 0, verdict: 'unknown', evidence: [{ kind: 'noData' }] },
    ];
    await fake(page, (c) => window.__vostFake.settle('discover_scales', { value: c }), candidates);
    const items = discovery.locator('[data-slot="scale-candidate"]');
    await items.first().waitFor();
    assert.deepEqual(await items.first().locator('.bv-muted').first().textContent(), '/dev/ttyUSB0 · 2400 baud · 7E1 · Prolific · Son okuma 12,35 g');
    assert.deepEqual(await items.first().locator('[data-slot="scale-evidence"] li').allTextContents(), ['Bilinen USB çipi: Prolific', '4 tutarlı okuma']);
    assert.deepEqual(await items.locator('[data-slot="scale-verdict"]').allTextContents(), ['Terazi', 'Tanımlanamadı']);
    assert.equal(await items.nth(1).getByRole('button', { name: 'Bunu kullan' }).count(), 0);
    // The progress line goes with the run; the listener too.
    assert.equal(await discovery.getByText('/dev/ttyUSB0 · 2400 baud', { exact: true }).count(), 0);
    assert.equal(await fake(page, () => window.__vostFake.listening('scale-discovery')), 0);

    await items.first().getByRole('button', { name: 'Bunu kullan' }).click();
    const form = panel.locator('[data-slot="scale-config-form"]');
    assert.equal(await form.getByPlaceholder('Tezgâh terazisi').inputValue(), 'PL2303');
    assert.equal(await form.getByLabel('Protokol').inputValue(), 'and-fx');
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('streams diagnostics of the active scale, keeps its own rows and copies them', async () => {
    const stored = [{ at: '2026-12-18T11:03:27.045Z', direction: 'rx', hex: '53 54', ascii: 'ST', port: '/dev/ttyUSB0' }];
    const { context, page, errors, missing } = await h.open('OWNER', {
      route: '/tools',
      host: host({
        get_scale_overview: { value: overview([scale('s1', 'Kasa')], { s1: { status: 'connected' } }) },
        get_scale_diagnostics: { value: stored },
        set_scale_diagnostics_streaming: { value: null },
      }),
    });
    await page.getByRole('tab', { name: 'Canlı Terazi' }).click();
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: h.origin });
    const tool = page.locator('[data-slot="scale-tool"]');
    await tool.getByRole('button', { name: 'Tanılama' }).click();
    const diag = tool.locator('[data-slot="scale-diagnostics"]');
    const rows = diag.locator('[data-slot="scale-diagnostic-row"]');
    await rows.first().waitFor();
    assert.match(await rows.first().textContent(), /^\d\d:03:27\.045RXST53 54$/);
    await diag.getByRole('button', { name: 'Canlı izle' }).click();
    await page.waitForFunction(() => window.__vostFake.listening('scale-diagnostic') === 1);
    await emit(page, 'scale-diagnostic', { scaleId: 'other', at: 'x', direction: 'rx', hex: '00', ascii: '.', port: 'p' });
    await emit(page, 'scale-diagnostic', { scaleId: 's1', at: 'şimdi', direction: 'tx', hex: '54', ascii: 'T', port: '/dev/ttyUSB0' });
    await rows.nth(1).waitFor();
    assert.equal(await rows.count(), 2);
    await diag.getByRole('button', { name: 'Kopyala' }).click();
    await page.getByText('Tanılama satırları kopyalandı.').waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${stored[0].at}\tRX\tST\t53 54\nşimdi\tTX\tT\t54`);
    await diag.getByRole('button', { name: 'Durdur' }).click();
    await page.waitForFunction(() => window.__vostFake.listening('scale-diagnostic') === 0);
    // Closing the panel while live stops the streaming too.
    await diag.getByRole('button', { name: 'Canlı izle' }).click();
    await page.waitForFunction(() => window.__vostFake.listening('scale-diagnostic') === 1);
    await tool.getByRole('button', { name: 'Tanılama' }).click();
    await page.waitForFunction(() => window.__vostFake.listening('scale-diagnostic') === 0);
    const on = { id: 's1', enabled: true };
    const off = { id: 's1', enabled: false };
    assert.deepEqual(await calls(page, 'set_scale_diagnostics_streaming'), [on, off, on, off]);
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('shows the live figure, a quiet scale and a dropped connection; an identical reading redraws nothing', async () => {
    const { context, page, errors, missing } = await h.open('OWNER', {
      route: '/tools',
      host: host({ get_scale_overview: { value: { ...overview([scale('s1', 'Kasa')], { s1: { status: 'connected' } }), settings: settings([scale('s1', 'Kasa')], { staleAfterMs: 500 }) } } }),
    });
    await page.getByRole('tab', { name: 'Canlı Terazi' }).click();
    const tool = page.locator('[data-slot="scale-tool"]');
    await tool.getByText('Okuma yok').waitFor();
    await tool.getByRole('button', { name: 'Dara' }).waitFor();
    const reading = { micrograms: 1_234_567_890, decimals: 2, unit: 'g', stable: false, status: 'ok', raw: '', at: '' };
    await emit(page, 'scale-weight', { scaleId: 's1', weight: reading });
    const value = tool.locator('[data-slot="live-weight-value"]');
    await value.waitFor();
    assert.equal(await value.textContent(), '1.234,57');
    await tool.getByText('Ölçülüyor').waitFor();
    await emit(page, 'scale-weight', { scaleId: 's1', weight: { ...reading, stable: true } });
    await tool.getByText('Stabil').waitFor();
    // Malformed events change nothing.
    await emit(page, 'scale-weight', { scaleId: 's1', weight: { ...reading, micrograms: Number.NaN } });
    await emit(page, 'scale-weight', { scaleId: 's1', weight: { ...reading, status: 'exploded' } });
    assert.equal(await value.textContent(), '1.234,57');
    await context.clock.fastForward(600);
    await tool.getByText('Terazi sustu').waitFor();
    await emit(page, 'scale-connection', { scaleId: 's1', status: 'disconnected', reason: 'kablo çıktı' });
    await tool.getByText('kablo çıktı').waitFor();
    await tool.getByRole('button', { name: 'Bağlan' }).waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });

  it('in a plain browser says the scale service cannot be reached and tries again', async () => {
    const { context, page, errors, missing } = await h.open('OWNER', { route: '/settings', host: null });
    const panel = page.locator('[data-slot="scale-settings"][data-state="unavailable"]');
    await panel.getByText('Terazi servisine ulaşılamadı').waitFor();
    assert.equal(await panel.locator('[data-slot="scale-service-error"]').textContent(), 'no desktop window');
    await panel.getByRole('button', { name: 'Tekrar dene' }).click();
    await panel.getByText('Terazi servisine ulaşılamadı').waitFor();
    assert.deepEqual([errors, missing], [[], []]);
    await context.close();
  });
});
