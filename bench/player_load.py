#!/usr/bin/env python3
"""Load on `slideshow play`'s server while slow clients hang on to it.

Starts `slideshow play --no-browser` on a small movie, keeps SLOW clients
connected that send one header line a second (and connect again when the
server closes them), and meanwhile asks for the movie as fast as WORKERS
clients can, one request per connection, for SECONDS. Prints requests per
second, the median and slowest answer, then how long SIGTERM takes to end
the program. Loopback only; bounded in time and in count.

    bench/player_load.py [--slideshow build/slideshow] [--slow 50]
                         [--workers 4] [--seconds 5] [--max-requests 200000]
"""

import argparse
import os
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def request(port, target):
    """One GET on a connection of its own; returns (status, body length)."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(
            f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
            "Connection: close\r\n\r\n".encode()
        )
        data = bytearray()
        while True:
            piece = s.recv(65536)
            if not piece:
                break
            data += piece
    head, _, body = bytes(data).partition(b"\r\n\r\n")
    status = int(head[9:12]) if head.startswith(b"HTTP/1.") else 0
    return status, len(body)


def slow_client(port, stop, counters):
    """Sends a request head one line a second, connecting again when closed."""
    while not stop.is_set():
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=5)
        except OSError:
            time.sleep(0.1)
            continue
        counters["slow connections"] += 1
        try:
            s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            line = 0
            while not stop.wait(1.0):
                s.sendall(f"X-Slow-{line}: y\r\n".encode())
                line += 1
        except OSError:
            counters["slow clients closed by the server"] += 1
        finally:
            s.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--slideshow", default=os.path.join(HERE, "..", "build", "slideshow"))
    ap.add_argument("--slow", type=int, default=50)
    ap.add_argument("--workers", type=int, default=4)
    ap.add_argument("--seconds", type=float, default=5.0)
    ap.add_argument("--max-requests", type=int, default=200000)
    args = ap.parse_args()
    args.slow = max(0, min(args.slow, 500))
    args.workers = max(1, min(args.workers, 32))
    args.seconds = max(0.5, min(args.seconds, 60.0))

    with tempfile.TemporaryDirectory() as tmp:
        movie = os.path.join(tmp, "show.swf")
        examples = os.path.join(HERE, "..", "examples")
        subprocess.run([args.slideshow, "build", "-o", movie, examples], check=True,
                       stdout=subprocess.DEVNULL)
        play = subprocess.Popen([args.slideshow, "play", "--no-browser", movie],
                                stdout=subprocess.PIPE, text=True)
        try:
            line = play.stdout.readline()
            port = int(line.rsplit(":", 1)[1].strip(" /\n"))
            stop = threading.Event()
            counters = {"slow connections": 0, "slow clients closed by the server": 0}
            slow = [threading.Thread(target=slow_client, args=(port, stop, counters), daemon=True)
                    for _ in range(args.slow)]
            for t in slow:
                t.start()
            time.sleep(1.5)  # all connected and trickling

            times = []
            failures = [0]
            lock = threading.Lock()
            end = time.monotonic() + args.seconds

            def worker():
                while time.monotonic() < end:
                    with lock:
                        if len(times) + failures[0] >= args.max_requests:
                            return
                    start = time.monotonic()
                    try:
                        status, length = request(port, "/show.swf")
                        ok = status == 200 and length == os.path.getsize(movie)
                    except OSError:
                        ok = False
                    took = time.monotonic() - start
                    with lock:
                        if ok:
                            times.append(took)
                        else:
                            failures[0] += 1

            began = time.monotonic()
            workers = [threading.Thread(target=worker) for _ in range(args.workers)]
            for t in workers:
                t.start()
            for t in workers:
                t.join()
            elapsed = time.monotonic() - began

            start = time.monotonic()
            play.send_signal(signal.SIGTERM)
            status = play.wait(timeout=30)
            stopped = time.monotonic() - start
            stop.set()

            size = os.path.getsize(movie)
            print(f"movie: {size} bytes; {args.slow} slow clients "
                  f"({counters['slow connections']} connections, "
                  f"{counters['slow clients closed by the server']} closed by the server)")
            print(f"requests: {len(times)} answered, {failures[0]} failed, in {elapsed:.2f} s "
                  f"with {args.workers} clients: {len(times) / elapsed:.0f} requests/s")
            if times:
                print(f"answer time: median {statistics.median(times) * 1000:.2f} ms, "
                      f"slowest {max(times) * 1000:.2f} ms")
            print(f"SIGTERM to exit: {stopped * 1000:.0f} ms (status {status})")
        finally:
            if play.poll() is None:
                play.kill()
                play.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
