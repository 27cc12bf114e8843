// The page's door to the host, injected at document start into the top frame of the app's own
// origin only. Everything that crosses is JSON text made by JSON.stringify / a JSON library.
// The message handler itself is reachable from every frame; the host answers only messages that
// carry this run's key, which only this script holds.
(() => {
  'use strict';
  if (window.top !== window || window.vostHost !== undefined) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vost;
  if (!channel) return;
  const version = __VOST_APP_VERSION__;
  const key = __VOST_DOOR_KEY__;

  const send = async (message) => {
    const raw = await channel.postMessage(key + JSON.stringify(message));
    const reply = typeof raw === 'string' ? JSON.parse(raw) : raw;
    if (reply && reply.ok) return reply.value;
    throw reply ? reply.error : 'the host gave no answer';
  };

  const listeners = new Map(); // event -> Map(id -> handler)
  let nextId = 1;
  const closeHandlers = new Map();

  const addListener = (event, handler) => {
    const id = nextId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    return () => {
      const set = listeners.get(event);
      if (set) set.delete(id);
    };
  };

  const runCloseRequest = async () => {
    let prevented = false;
    const event = { preventDefault() { prevented = true; } };
    for (const handler of [...closeHandlers.values()]) {
      try {
        await handler(event);
      } catch (error) {
        console.error('close handler failed', error);
      }
    }
    if (!prevented) send({ kind: 'close_window' }).catch(() => {});
  };

  Object.defineProperty(window, '__vostHostDispatch', {
    value: (event, payloadJson) => {
      let payload = null;
      try {
        payload = JSON.parse(payloadJson);
      } catch (_) {
        return;
      }
      if (event === 'vost://close-requested') {
        runCloseRequest();
        return;
      }
      const set = listeners.get(event);
      if (!set) return;
      for (const handler of [...set.values()]) {
        try {
          handler({ event, payload });
        } catch (error) {
          console.error(`listener of ${event} failed`, error);
        }
      }
    },
    writable: false,
    configurable: false,
    enumerable: false,
  });

  const host = Object.freeze({
    invoke(cmd, args) {
      if (typeof cmd !== 'string' || cmd.length === 0)
        return Promise.reject('the command name must be a non-empty text');
      if (args === undefined) args = {};
      if (args === null || typeof args !== 'object' || Array.isArray(args))
        return Promise.reject(`the arguments of ${cmd} must be an object`);
      let text;
      try {
        text = JSON.stringify(args);
      } catch (error) {
        return Promise.reject(`the arguments of ${cmd} cannot be sent: ${error}`);
      }
      return send({ kind: 'invoke', cmd, args: JSON.parse(text) });
    },
    listen(event, handler) {
      if (typeof event !== 'string' || typeof handler !== 'function')
        return Promise.reject('listen needs an event name and a function');
      return Promise.resolve(addListener(event, handler));
    },
    log(level, message) {
      return send({ kind: 'log', level: String(level), message: String(message) });
    },
    openUrl(url) {
      return send({ kind: 'open_url', url: String(url) });
    },
    appVersion() {
      return Promise.resolve(version);
    },
    onCloseRequested(handler) {
      if (typeof handler !== 'function') return Promise.reject('onCloseRequested needs a function');
      const id = nextId++;
      closeHandlers.set(id, handler);
      send({ kind: 'close_handlers', count: closeHandlers.size }).catch(() => {});
      return Promise.resolve(() => {
        if (closeHandlers.delete(id))
          send({ kind: 'close_handlers', count: closeHandlers.size }).catch(() => {});
      });
    },
  });
  Object.defineProperty(window, 'vostHost', {
    value: host,
    writable: false,
    configurable: false,
    enumerable: true,
  });

  document.addEventListener('DOMContentLoaded', () => {
    send({ kind: 'dom_ready' }).catch(() => {});
  }, { once: true });
})();
