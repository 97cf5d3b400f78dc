#!/usr/bin/env python3
# An X server that does not do its part, on /tmp/.X11-unix/X<n>, for the real-window tests.
# Usage: fake_display.py N MODE, where MODE is
#   silent          accept every connection and never answer;
#   refuse          answer every connection's set-up with a failure, as a busy server does
#                   ("Maximum number of clients reached");
#   refuse:K:REAL   refuse the first K connections, then relay the others to the X server :REAL.
# Prints "ready" once it listens; every accepted connection adds a line to standard error.
import os
import socket
import struct
import sys
import threading

REASON = b"Maximum number of clients reached"


def refuse(connection):
    connection.recv(4096)  # the client's set-up request
    pad = (4 - len(REASON) % 4) % 4
    # Failed, reason length, protocol 11.0, length of the rest in 4-byte units.
    header = struct.pack("<BBHHH", 0, len(REASON), 11, 0, (len(REASON) + pad) // 4)
    connection.sendall(header + REASON + b"\0" * pad)
    connection.close()


def pump(source, sink):
    try:
        while data := source.recv(65536):
            sink.sendall(data)
    except OSError:
        pass
    for end in (source, sink):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def relay(connection, real):
    server = socket.socket(socket.AF_UNIX)
    server.connect(f"/tmp/.X11-unix/X{real}")
    threading.Thread(target=pump, args=(connection, server), daemon=True).start()
    threading.Thread(target=pump, args=(server, connection), daemon=True).start()


def main():
    number, mode = sys.argv[1], sys.argv[2]
    path = f"/tmp/.X11-unix/X{number}"
    if os.path.exists(path):
        os.unlink(path)
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(path)
    listener.listen(16)
    print("ready", flush=True)
    held = []  # silent connections stay open, unanswered
    count = 0
    while True:
        connection, _ = listener.accept()
        count += 1
        print("connection", count, file=sys.stderr, flush=True)
        if mode == "silent":
            held.append(connection)
        elif mode == "refuse":
            threading.Thread(target=refuse, args=(connection,), daemon=True).start()
        else:
            _, refused, real = mode.split(":")
            if count <= int(refused):
                threading.Thread(target=refuse, args=(connection,), daemon=True).start()
            else:
                relay(connection, real)


main()
