// Checks the page's typed host client (src/host/commands.ts) against the host's own command
// table, which the program given as the first argument prints (tools/host_commands): the same
// command names, and for each the same mode and argument keys in the same order, an optional
// argument's key ending in "?". Prints every difference; exits 1 when there is one.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import ts from 'typescript';

const program = process.argv[2];
if (!program) {
  console.error('usage: check-host-commands.mjs <host_commands program>');
  process.exit(2);
}

const host = JSON.parse(execFileSync(program, { encoding: 'utf8' }));

// The module imports nothing at run time, so its plain JavaScript is enough.
const source = readFileSync(new URL('../src/host/commands.ts', import.meta.url), 'utf8');
const { outputText } = ts.transpileModule(source, {
  compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
});
const dir = mkdtempSync(join(tmpdir(), 'host-commands-'));
let page;
try {
  const file = join(dir, 'commands.mjs');
  writeFileSync(file, outputText);
  ({ HOST_COMMANDS: page } = await import(pathToFileURL(file).href));
} finally {
  rmSync(dir, { recursive: true, force: true });
}

const differences = [];
const hostByName = new Map(host.map((c) => [c.name, c]));
for (const name of hostByName.keys()) {
  if (!(name in page)) differences.push(`${name}: in the host's table, not in src/host/commands.ts`);
}
for (const [name, entry] of Object.entries(page)) {
  const command = hostByName.get(name);
  if (!command) {
    differences.push(`${name}: in src/host/commands.ts, not in the host's table`);
    continue;
  }
  if (entry.mode !== command.mode) differences.push(`${name}: mode ${entry.mode} here, ${command.mode} in the host`);
  const keys = command.arguments.map((a) => (a.optional ? `${a.key}?` : a.key));
  if (JSON.stringify(entry.keys) !== JSON.stringify(keys)) {
    differences.push(`${name}: arguments ${JSON.stringify(entry.keys)} here, ${JSON.stringify(keys)} in the host`);
  }
}

if (differences.length > 0) {
  console.error(`The page's host commands differ from the host's table:\n  ${differences.join('\n  ')}`);
  process.exit(1);
}
console.log(`${host.length} host commands match the page's table`);
