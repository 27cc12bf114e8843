// A tiny test runner for the window tests: named steps, failures collected, exit status set.
export async function runSteps(name, steps) {
  let failed = 0;
  for (const [title, fn] of steps) {
    const started = Date.now();
    try {
      await fn();
      console.log(`ok   ${name}: ${title} (${Date.now() - started} ms)`);
    } catch (error) {
      failed++;
      console.log(`FAIL ${name}: ${title}\n     ${error && error.stack ? error.stack : error}`);
    }
  }
  return failed;
}

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}

// JSON with object keys sorted, so key order never decides equality.
function canonical(value) {
  return JSON.stringify(value, (_, v) =>
    v && typeof v === 'object' && !Array.isArray(v)
      ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, v[k]]))
      : v);
}

export function assertEqual(actual, expected, message = '') {
  const a = canonical(actual);
  const e = canonical(expected);
  if (a !== e) throw new Error(`${message} expected ${e}, got ${a}`);
}

export function arg(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
}
