#!/usr/bin/env python3
"""Runs a full-screen terminal program on a pseudo-terminal of a given size, as a terminal
emulator would, and drains (discards) what it draws, so the program never blocks on its output.

Usage: pty-run.py COLUMNS ROWS PROGRAM [ARGS...]
Prints the program's pid on standard output once it has started; ends when it ends (or on
SIGTERM, passing the signal on).
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios

cols, rows, argv = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
pid, master = pty.fork()
if pid == 0:
    os.environ["TERM"] = os.environ.get("TERM", "xterm-256color")
    os.execvp(argv[0], argv)
fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
os.kill(pid, signal.SIGWINCH)
print(pid, flush=True)
signal.signal(signal.SIGTERM, lambda *_: os.kill(pid, signal.SIGTERM))
while True:
    try:
        ready, _, _ = select.select([master], [], [], 5)
        if ready and not os.read(master, 65536):
            break
    except InterruptedError:
        continue
    except OSError:
        break
    done, _ = os.waitpid(pid, os.WNOHANG)
    if done:
        break
