// Saving and sharing files from the page in the real program under Xvfb. The save dialog is the
// real GTK dialog; a test driver inside the program (VOST_TEST_SAVE_DIALOG) presses its buttons
// and tells what the dialog showed.
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Driver, appEnv, makeHome, removeHome } from './lib/webdriver.mjs';
import { arg, assert, assertEqual, runSteps } from './lib/harness.mjs';

const binary = arg('binary');
const home = makeHome('vost-save-');
const answerFile = join(home, 'dialog-answer');
const shownFile = `${answerFile}.shown`;
const out = join(home, 'out');
mkdirSync(out);
mkdirSync(join(home, '.config'), { recursive: true });
writeFileSync(join(home, '.config/user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');

const driver = await Driver.start({ env: appEnv(home, { VOST_TEST_SAVE_DIALOG: answerFile, GTK_USE_PORTAL: '0' }) });
const invoke = (cmd, args) =>
  driver.executeAsync(`return await window.vostHost.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)});`);

// Invokes `cmd` with the dialog answered by `answer`; the result and what the dialog showed.
async function withDialog(answer, cmd, args) {
  writeFileSync(answerFile, answer);
  rmSync(shownFile, { force: true });
  const result = await invoke(cmd, args);
  const shown = existsSync(shownFile) ? JSON.parse(readFileSync(shownFile, 'utf8')) : null;
  return { result, shown };
}

const pdf = Buffer.from('%PDF-1.7\n%âãÏÓ\n');

let failed = 0;
try {
  await driver.newSession(binary);
  await driver.waitFor('return document.readyState === "complete" && !!window.vostHost');
  failed += await runSteps('save files', [
    ['a statement is saved where the user chose', async () => {
      const target = join(out, 'Ekstre Ali.pdf');
      const { result, shown } = await withDialog(target, 'save_dialog_file',
        { base64Data: pdf.toString('base64'), suggestedName: 'Ekstre-Ali Kuyumcu-2024-05-01.pdf' });
      assertEqual(result, { ok: true, value: target });
      assert(readFileSync(target).equals(pdf), 'the saved bytes differ');
      assertEqual(shown, {
        currentName: 'Ekstre-Ali Kuyumcu-2024-05-01.pdf',
        filters: [{ name: 'PDF', patterns: ['*.pdf'] }],
        modal: true,
        parent: 'main',
      });
    }],
    ['a name without an extension gets no filter', async () => {
      const { result, shown } = await withDialog(join(out, 'rapor'), 'save_dialog_file',
        { base64Data: 'QQ==', suggestedName: 'rapor' });
      assertEqual(result, { ok: true, value: join(out, 'rapor') });
      assertEqual(shown.filters, []);
    }],
    ['cancelling says so with the word the page looks for', async () => {
      const { result, shown } = await withDialog('cancel', 'save_dialog_file',
        { base64Data: 'QQ==', suggestedName: 'x.pdf' });
      assertEqual(result, { ok: false, error: '"Kaydetme işlemi iptal edildi."' });
      assert(result.error.includes('iptal') && shown !== null, JSON.stringify(result));
      const backup = await withDialog('cancel', 'save_backup_file', { base64Data: 'QQ==', suggestedName: 'y.bvbak' });
      assertEqual(backup.result, { ok: false, error: '"Kaydetme işlemi iptal edildi."' });
    }],
    ['a backup is offered the backup filter', async () => {
      const target = join(out, 'yedek.bvbak');
      const { result, shown } = await withDialog(target, 'save_backup_file',
        { base64Data: Buffer.from('BVBK\x01\x02').toString('base64'), suggestedName: 'brenvika-2024-05-01.bvbak' });
      assertEqual(result, { ok: true, value: target });
      assertEqual(readFileSync(target, 'latin1'), 'BVBK\x01\x02');
      assertEqual(shown.filters, [{ name: 'Brenvika Backup', patterns: ['*.gz', '*.dump.gz'] }]);
      assertEqual(shown.currentName, 'brenvika-2024-05-01.bvbak');
    }],
    ['bad base64 is refused before any dialog', async () => {
      for (const [base64Data, error] of [['QQ', 'Invalid padding'], ['QR==', 'Invalid last symbol 82, offset 1.'], ['Q Q=', 'Invalid symbol 32, offset 1.']]) {
        const { result, shown } = await withDialog(join(out, 'never.pdf'), 'save_dialog_file', { base64Data, suggestedName: 'never.pdf' });
        assertEqual(result, { ok: false, error: JSON.stringify(`base64 decode failed: ${error}`) });
        assertEqual(shown, null, 'a dialog was shown:');
      }
      assert(!existsSync(join(out, 'never.pdf')), 'a file was written');
    }],
    ['a share image lands in the downloads folder under its last name', async () => {
      const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
      const r = await invoke('write_share_png', { base64Data: png.toString('base64'), filename: '../../etc/paylas.png' });
      const target = join(home, 'Downloads', 'paylas.png');
      assertEqual(r, { ok: true, value: target });
      assert(readFileSync(target).equals(png), 'the image bytes differ');
    }],
  ]);
} finally {
  await driver.stop();
  removeHome(home);
}
process.exit(failed ? 1 : 0);
