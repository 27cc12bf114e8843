// The built page in a real browser (Debian's Chromium through playwright-core): the boot splash,
// the design tokens, the interface fonts, the sounds and the statement PDF.
// Run from web/: node --test e2e/page.test.mjs
// Parameters: those of lib/interface.mjs, and VOST_ARTIFACTS (where the splash screenshot goes;
// unset = none).
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launch_chromium, serve_interface, timeout, waitTimeout } from './lib/interface.mjs';

let served, browser, origin, assets;

before(async () => {
  served = await serve_interface('online');
  origin = served.origin;
  assets = readdirSync(join(served.outDir, 'assets'));
  browser = await launch_chromium();
}, { timeout });

after(async () => {
  await browser?.close();
  await served?.close();
});

const asset = (stem, ext) => {
  const name = assets.find((a) => a.startsWith(`${stem}-`) && a.endsWith(ext) && a.length === stem.length + 9 + ext.length);
  assert.ok(name, `no ${stem}*${ext} in the build`);
  return `/assets/${name}`;
};

async function open_page(options = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  page.setDefaultTimeout(waitTimeout);
  const requests = [];
  page.on('request', (r) => requests.push(new URL(r.url()).pathname));
  return { page, requests, context };
}

describe('the built page', { timeout }, () => {
  it('paints the boot splash without scripts and removes it after mounting', async () => {
    const stalled = await open_page({ colorScheme: 'dark' });
    await stalled.page.route('**/assets/index-*.js', (route) => route.abort());
    await stalled.page.goto(origin);
    const splash = await stalled.page.evaluate(() => {
      const el = document.getElementById('boot-splash');
      const style = getComputedStyle(el);
      const mark = el.querySelector('svg').getBoundingClientRect();
      const track = el.querySelector('.bv-boot-track').getBoundingClientRect();
      return {
        lang: document.documentElement.lang,
        title: document.title,
        background: style.backgroundColor,
        zIndex: style.zIndex,
        mark: [mark.width, mark.height],
        track: [track.width, track.height],
        bar: el.querySelector('.bv-boot-bar').getBoundingClientRect().width,
        word: el.querySelector('.bv-boot-word').textContent,
        points: el.querySelector('polyline').getAttribute('points').split(' ').length,
        halo: getComputedStyle(el.querySelector('.bv-boot-halo')).animationDuration,
        sweep: getComputedStyle(el.querySelector('.bv-boot-bar')).animationDuration,
        fade: style.transitionDuration,
      };
    });
    assert.deepEqual(splash, {
      lang: 'tr',
      title: 'Brenvika',
      background: 'rgb(11, 10, 8)',
      zIndex: '2147483647',
      mark: [72, 72],
      track: [176, 4],
      bar: splash.bar,
      word: 'Brenvika',
      points: 161,
      halo: '2.4s',
      sweep: '1.25s',
      fade: '0.32s',
    });
    assert.ok(Math.abs(splash.bar - 176 / 3) < 0.5, `bar ${splash.bar}`);
    if (process.env.VOST_ARTIFACTS) {
      mkdirSync(process.env.VOST_ARTIFACTS, { recursive: true });
      await stalled.page.screenshot({ path: join(process.env.VOST_ARTIFACTS, 'boot-splash.png') });
    }
    await stalled.context.close();

    const light = await open_page({ colorScheme: 'light' });
    await light.page.route('**/assets/index-*.js', (route) => route.abort());
    await light.page.goto(origin);
    assert.equal(
      await light.page.evaluate(() => getComputedStyle(document.getElementById('boot-splash')).backgroundColor),
      'rgb(247, 243, 236)',
    );
    await light.context.close();

    const { page, context } = await open_page();
    await page.goto(origin);
    await page.waitForFunction(() => document.getElementById('boot-splash') === null);
    await page.locator('[data-screen="login"]').waitFor({ state: 'attached' });
    await context.close();
  });

  it('switches the design tokens by root attributes', async () => {
    const { page, context } = await open_page();
    await page.goto(origin);
    const read = (attrs) =>
      page.evaluate((attrs) => {
        const root = document.documentElement;
        root.className = attrs.dark ? 'dark' : '';
        for (const name of ['data-palette', 'data-ui-scale', 'data-ui-font', 'data-density']) root.removeAttribute(name);
        for (const [name, value] of Object.entries(attrs)) if (name.startsWith('data-')) root.setAttribute(name, value);
        let receipt = document.querySelector('.receipt-document');
        if (!receipt) {
          receipt = document.createElement('div');
          receipt.className = 'receipt-document';
          receipt.style.width = '20rem';
          document.body.append(receipt);
        }
        const style = getComputedStyle(root);
        const token = (name) => style.getPropertyValue(name).trim();
        return {
          accent: token('--island-accent'),
          onAccent: token('--island-on-accent'),
          primary: token('--primary'),
          fontSize: style.fontSize,
          receipt: Math.round(receipt.getBoundingClientRect().width * 100) / 100,
          font: token('--app-font-family').split(',')[0].replace(/["']/g, ''),
          rows: [token('--row-py'), token('--row-px'), token('--row-gap')].join(' '),
          radius: token('--radius'),
        };
      }, attrs);

    const base = await read({});
    assert.deepEqual(base, {
      accent: '#b8860b',
      onAccent: '#1f1b12',
      primary: '#b8860b',
      fontSize: '16px',
      receipt: 320,
      font: 'Geist Variable',
      rows: '.75rem 1rem 1rem',
      radius: '.625rem',
    });
    const cases = [
      [{ dark: true }, { accent: '#d9ae52' }],
      [{ 'data-palette': 'gumus' }, { accent: '#6b7280', onAccent: '#fff' }],
      [{ 'data-palette': 'zumrut' }, { accent: '#b87333', onAccent: '#1f140c' }],
      // The dark palettes change nothing in light mode; the light ones nothing in dark mode.
      [{ 'data-palette': 'okyanus' }, { accent: '#b8860b' }],
      [{ 'data-palette': 'mor' }, { accent: '#b8860b' }],
      [{ dark: true, 'data-palette': 'okyanus' }, { accent: '#8e98a8', onAccent: '#0f1216' }],
      [{ dark: true, 'data-palette': 'mor' }, { accent: '#d4854a', onAccent: '#1f1209' }],
      [{ dark: true, 'data-palette': 'gumus' }, { accent: '#d9ae52' }],
      [{ 'data-ui-scale': 'small' }, { fontSize: '15.04px', receipt: 320 }],
      [{ 'data-ui-scale': 'large' }, { fontSize: '17.28px', receipt: 320 }],
      [{ 'data-ui-scale': 'xlarge' }, { fontSize: '18.56px', receipt: 320 }],
      [{ 'data-ui-font': 'system' }, { font: 'system-ui' }],
      [{ 'data-ui-font': 'roboto' }, { font: 'Roboto' }],
      [{ 'data-ui-font': 'outfit' }, { font: 'Outfit' }],
      [{ 'data-ui-font': 'space-grotesk' }, { font: 'Space Grotesk' }],
      [{ 'data-ui-font': 'noto-sans' }, { font: 'Noto Sans' }],
      [{ 'data-density': 'compact' }, { rows: '.25rem .75rem .5rem' }],
      [{ 'data-density': 'expanded' }, { rows: '1rem 1.25rem 1.5rem' }],
    ];
    for (const [attrs, changes] of cases) {
      const got = await read(attrs);
      // The generic tokens follow the island tokens.
      const want = { ...base, ...changes, primary: changes.accent ?? base.accent };
      if (Math.abs(got.receipt - want.receipt) <= 0.5) got.receipt = want.receipt;
      assert.deepEqual(got, want, JSON.stringify(attrs));
    }
    await context.close();
  });

  it('loads only the font subsets a Turkish text needs', async () => {
    const { page, requests, context } = await open_page();
    await page.goto(origin);
    const loaded = await page.evaluate(async () => {
      const families = ['Geist Variable', 'Roboto', 'Noto Sans', 'Outfit', 'Space Grotesk'];
      const faces = await Promise.all(families.map((f) => document.fonts.load(`400 16px "${f}"`, 'Şükrü Ağaoğlu İĞ')));
      return faces.map((list) => list.length);
    });
    assert.deepEqual(loaded, [2, 2, 2, 2, 2]); // latin and latin-ext of each family
    const fonts = requests.filter((p) => /\.woff2?$/.test(p)).map((p) => p.replace(/-[\w-]{8}\.woff2?$/, ''));
    assert.deepEqual(fonts.sort(), [
      '/assets/geist-latin-ext-wght-normal', '/assets/geist-latin-wght-normal',
      '/assets/noto-sans-latin-400-normal', '/assets/noto-sans-latin-ext-400-normal',
      '/assets/outfit-latin-400-normal', '/assets/outfit-latin-ext-400-normal',
      '/assets/roboto-latin-400-normal', '/assets/roboto-latin-ext-400-normal',
      '/assets/space-grotesk-latin-400-normal', '/assets/space-grotesk-latin-ext-400-normal',
    ]);
    await context.close();
  });

  it('decodes every sound file', async () => {
    const { page, context } = await open_page();
    await page.goto(origin);
    const names = ['save', 'update', 'delete', 'error', 'print', 'share', 'toggleOn', 'toggleOff'];
    const urls = names.map((n) => asset(n, '.wav'));
    const durations = await page.evaluate(async (urls) => {
      const ctx = new OfflineAudioContext(1, 1, 48000);
      return Promise.all(
        urls.map(async (u) => (await ctx.decodeAudioData(await (await fetch(u)).arrayBuffer())).duration),
      );
    }, urls);
    for (const [i, d] of durations.entries()) assert.ok(d > 0.05 && d < 0.6, `${names[i]}: ${d} s`);
    await context.close();
  });

  it('makes an A4 statement PDF with the embedded DejaVu fonts, loading the renderer only then', async () => {
    const { page, requests, context } = await open_page();
    await page.goto(origin);
    await page.waitForFunction(() => document.getElementById('boot-splash') === null);
    assert.ok(!requests.some((p) => /react-pdf|StatementPdfDocument/.test(p)), 'PDF code loaded at start');

    const pdf = await page.evaluate(
      async ({ rendererUrl, documentUrl }) => {
        const [renderer, statement] = await Promise.all([import(rendererUrl), import(documentUrl)]);
        const cells = (kind) => ({ date: '', document: '', kind, detail: '', amount: '', goldDebit: '', goldCredit: '', goldBalance: '0,00', cashDebit: '', cashCredit: '', cashBalance: '' });
        const doc = statement.StatementPdfDocument({
          data: {
            mark: { viewBox: 1024, cornerRadius: 224, points: '512,512 600,600' },
            productName: 'Brenvika Online', title: 'Hesap Ekstresi — Şükrü Öztürk', accountLine: 'Şükrü Öztürk', companyName: '',
            periodLabel: 'Tüm dönem', statementWord: 'Hesap Ekstresi', footerLine: 'x', generatedAt: '01 Oca 10:00', pageWord: 'Sayfa',
            finenessHeading: '', emptyText: '', summary: [], fineness: [], hasEntries: true,
            columns: [{ key: 'kind', label: 'İşlem', text: true }, { key: 'goldBalance', label: 'Has Bakiye', text: false }],
            rows: [
              { kind: 'opening', cells: cells('Devreden bakiye ğüşıöç İĞÜŞÖÇ'), goldSide: 'settled', cashSide: 'settled' },
              { kind: 'closing', cells: cells('Dönem sonu bakiyesi'), goldSide: 'settled', cashSide: 'settled' },
            ],
          },
        });
        const blob = await renderer.pdf(doc).toBlob();
        const bytes = new Uint8Array(await blob.arrayBuffer());
        let text = '';
        for (const b of bytes) text += String.fromCharCode(b);
        return text;
      },
      { rendererUrl: asset('react-pdf.browser', '.js'), documentUrl: asset('StatementPdfDocument', '.js') },
    );
    assert.ok(pdf.startsWith('%PDF-'));
    assert.match(pdf, /\/MediaBox \[0 0 595\.28\d* 841\.89\d*\]/);
    assert.match(pdf, /\/BaseFont \/[A-Z]{6}\+DejaVuSans\b/);
    assert.match(pdf, /\/BaseFont \/[A-Z]{6}\+DejaVuSans-Bold\b/);
    // Info strings: author and creator in plain text, the title in UTF-16 (big-endian, with BOM).
    assert.equal(pdf.match(/\n\d+ 0 obj\n\(Brenvika Online\)/g)?.length, 2);
    const utf16 = (text) => '\xFE\xFF' + [...text].map((c) => String.fromCharCode(c.charCodeAt(0) >> 8, c.charCodeAt(0) & 255)).join('');
    assert.ok(pdf.includes(`(${utf16('Hesap Ekstresi — Şükrü Öztürk')})`), 'title');
    assert.ok(requests.includes('/fonts/DejaVuSans.ttf') && requests.includes('/fonts/DejaVuSans-Bold.ttf'));
    await context.close();
  });
});
