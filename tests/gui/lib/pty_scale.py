#!/usr/bin/env python3
"""A scale on a pseudo-terminal for the window tests.

Prints the port's path on its first line, then streams an MT-SICS stable weight every 100 ms
while the port is open, and prints "RX <hex>" for every command line the program writes to it.
Ends when its standard input closes.
"""
import os
import select
import sys
import time
import tty

LINE = b"S S     12.345 g\r\n"


def main():
    master, slave = os.openpty()
    tty.setraw(slave)
    path = os.ttyname(slave)
    # The program opens its own descriptor by path.
    os.close(slave)
    os.set_blocking(master, False)
    print(path, flush=True)

    poller = select.poll()
    poller.register(master, select.POLLIN)
    poller.register(sys.stdin.fileno(), select.POLLIN)
    pending = b""
    next_send = 0.0
    while True:
        events = dict(poller.poll(20))
        if sys.stdin.fileno() in events and not os.read(sys.stdin.fileno(), 1024):
            return
        mask = events.get(master, 0)
        if mask & select.POLLHUP and not mask & select.POLLIN:
            # Nobody has the port open.
            pending = b""
            time.sleep(0.01)
            continue
        if mask & select.POLLIN:
            try:
                pending += os.read(master, 256)
            except (BlockingIOError, OSError):
                pass
            while b"\n" in pending:
                command, pending = pending.split(b"\n", 1)
                print("RX " + (command + b"\n").hex(), flush=True)
        now = time.monotonic()
        if now >= next_send and not mask & select.POLLHUP:
            next_send = now + 0.1
            try:
                os.write(master, LINE)
            except (BlockingIOError, OSError):
                pass


if __name__ == "__main__":
    main()
