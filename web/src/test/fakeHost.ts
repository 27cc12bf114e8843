// A stand-in for the desktop window's door in unit tests: commands answer from a table (a value,
// or a function of the arguments; a thrown value rejects), events are sent by the test.
import type { CommandResult, HostCommand, HostEventName, InvokeArgs } from '../host/commands';
import type { CloseRequestEvent, HostEvent, LogLevel, VostHost } from '../host/vostHost';

export type Answer = unknown | ((args: Record<string, unknown> | undefined) => unknown);

export interface FakeHost extends VostHost {
  calls: Array<{ cmd: string; args?: Record<string, unknown> }>;
  logs: Array<[LogLevel, string]>;
  opened: string[];
  answers: Map<string, Answer>;
  /** Any payload, so that tests can send what a faulty host might. */
  emit(event: HostEventName, payload: unknown): void;
  listenerCount(event: string): number;
  requestClose(): Promise<{ prevented: boolean }>;
  commands(): string[];
}

export function fake_host(answers: Record<string, Answer> = {}): FakeHost {
  const listeners = new Map<string, Set<(e: HostEvent<HostEventName>) => void>>();
  const closeHandlers = new Set<(e: CloseRequestEvent) => void | Promise<void>>();
  const host: FakeHost = {
    calls: [],
    logs: [],
    opened: [],
    answers: new Map(Object.entries(answers)),
    async invoke<C extends HostCommand>(cmd: C, ...rest: InvokeArgs<C>): Promise<CommandResult<C>> {
      const args = rest[0] as Record<string, unknown> | undefined;
      host.calls.push(args === undefined ? { cmd } : { cmd, args });
      if (!host.answers.has(cmd)) throw `${cmd} is not available in this build yet`;
      const answer = host.answers.get(cmd);
      return (typeof answer === 'function' ? await (answer as (a: unknown) => unknown)(args) : answer) as CommandResult<C>;
    },
    async listen<E extends HostEventName>(event: E, handler: (e: HostEvent<E>) => void) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      const h = handler as (e: HostEvent<HostEventName>) => void;
      set.add(h);
      return () => void set.delete(h);
    },
    async log(level, message) {
      host.logs.push([level, message]);
    },
    async openUrl(url) {
      host.opened.push(url);
    },
    async appVersion() {
      return '0.2.61';
    },
    async onCloseRequested(handler) {
      closeHandlers.add(handler);
      return () => void closeHandlers.delete(handler);
    },
    emit(event, payload) {
      for (const h of [...(listeners.get(event) ?? [])]) h({ event, payload } as HostEvent<HostEventName>);
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    async requestClose() {
      let prevented = false;
      for (const h of [...closeHandlers]) await h({ preventDefault: () => (prevented = true) });
      return { prevented };
    },
    commands: () => host.calls.map((c) => c.cmd),
  };
  return host;
}
