// A stand-in for the desktop window's door (window.vostHost), injected before the page's scripts
// with page.addInitScript(fake_host_script, config). It records every command and log line in
// window.__vostFake, answers commands from config.answers, lets the test send events and ask
// for the window to close.
//
// config.answers: command -> { value } | { error } | { hold: true } (answered later with
// __vostFake.settle(cmd, { value } | { error })); the test may change __vostFake.answers at any
// time. Commands without an answer are refused the way the host refuses a command it does not
// have yet.
export function fake_host_script(config) {
  const answers = { ...(config.answers || {}) };
  const fake = {
    answers,
    calls: [],
    logs: [],
    opened: [],
    closeOutcome: null,
    listeners: new Map(),
    closeHandlers: new Set(),
    held: new Map(),
    emit(event, payload) {
      for (const h of [...(fake.listeners.get(event) || [])]) h({ event, payload });
    },
    listening(event) {
      return (fake.listeners.get(event) || new Set()).size;
    },
    settle(cmd, outcome) {
      const waiting = fake.held.get(cmd) || [];
      fake.held.delete(cmd);
      for (const { resolve, reject } of waiting) ('error' in outcome ? reject(outcome.error) : resolve(outcome.value));
    },
    async requestClose() {
      let prevented = false;
      for (const h of [...fake.closeHandlers]) {
        try {
          await h({ preventDefault: () => { prevented = true; } });
        } catch (e) {
          console.error('close handler failed', e);
        }
      }
      fake.closeOutcome = prevented ? 'prevented' : 'closed';
      return fake.closeOutcome;
    },
    commands() {
      return fake.calls.map((c) => c.cmd);
    },
  };
  const host = {
    invoke(cmd, args) {
      fake.calls.push({ cmd, args: args === undefined ? {} : JSON.parse(JSON.stringify(args)) });
      const answer = answers[cmd];
      if (!answer) return Promise.reject(`${cmd} is not available in this build yet`);
      if (answer.hold) return new Promise((resolve, reject) => {
        const list = fake.held.get(cmd) || [];
        list.push({ resolve, reject });
        fake.held.set(cmd, list);
      });
      return 'error' in answer ? Promise.reject(answer.error) : Promise.resolve(JSON.parse(JSON.stringify(answer.value ?? null)));
    },
    listen(event, handler) {
      if (!fake.listeners.has(event)) fake.listeners.set(event, new Set());
      fake.listeners.get(event).add(handler);
      return Promise.resolve(() => fake.listeners.get(event).delete(handler));
    },
    log(level, message) {
      fake.logs.push([level, message]);
      return Promise.resolve();
    },
    openUrl(url) {
      fake.opened.push(url);
      return Promise.resolve();
    },
    appVersion() {
      return Promise.resolve('0.2.61');
    },
    onCloseRequested(handler) {
      fake.closeHandlers.add(handler);
      return Promise.resolve(() => fake.closeHandlers.delete(handler));
    },
  };
  Object.defineProperty(window, 'vostHost', { value: Object.freeze(host), enumerable: true });
  Object.defineProperty(window, '__vostFake', { value: fake });
}

/** The answers of a desktop window in which nothing is pending. */
export const QUIET_HOST = {
  get_startup_state: { value: { status: 'ready' } },
  take_pending_reset_token: { value: null },
  check_for_app_update: { value: { configured: true, update: null } },
  get_failed_update_attempt: { value: null },
  clear_failed_update_attempt: { value: null },
  quit_app: { value: null },
};
