// The request log: lines go to the desktop host's log; a plain browser has none and skips them.
import { vost_host, type LogLevel } from '../host/vostHost';

export type RequestLog = (level: LogLevel, message: string) => void;

export const native_request_log: RequestLog = (level, message) => {
  vost_host()?.log(level, message).catch(() => {});
};
