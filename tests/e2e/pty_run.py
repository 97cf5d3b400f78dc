#!/usr/bin/env python3
# Runs a program in a terminal of its own (a new pseudo-terminal, as a terminal window
# gives the shell it starts) and closes that terminal when told, as closing the window
# does: the kernel then sends SIGHUP to the program.
# Usage: pty_run.py ERRFILE TRIGGER STATUSFILE PROGRAM [ARG...]
#   standard error goes to ERRFILE (the terminal is gone when the program speaks);
#   once the file TRIGGER exists the terminal is closed; the program's exit status (or
#   128 + the signal that ended it) is written to STATUSFILE.
import os
import pty
import select
import sys
import time

err, trigger, status_file, program = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
pid, master = pty.fork()
if pid == 0:
    fd = os.open(err, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    os.dup2(fd, 2)
    os.execvp(program[0], program)
print(pid, flush=True)
while not os.path.exists(trigger):
    # Whatever the program writes to its terminal is read and dropped.
    ready, _, _ = select.select([master], [], [], 0.1)
    if ready:
        try:
            os.read(master, 4096)
        except OSError:
            break
os.close(master)
_, status = os.waitpid(pid, 0)
code = os.waitstatus_to_exitcode(status)
with open(status_file, "w") as out:
    out.write(f"{code if code >= 0 else 128 - code}\n")
