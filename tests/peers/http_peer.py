#!/usr/bin/python3
"""A loopback HTTP server for tests, the demo and benchmarks: serves a folder, misbehaves on demand,
or acts as an HTTP proxy.

    http_peer.py ROOT [--port N] [--fault /PATH=KIND[:ARG] ...] [--proxy forward|refuse]
                      [--log FILE] [--tls CERT.pem KEY.pem]

Prints "PORT <n>" on its first line of output once it listens (port 0 picks a free one).
Faults, per request path:
  slow:RATE    send the body at RATE bytes a second
  break:N      announce the whole length, send N bytes, then drop the connection
  stall:N      send N bytes, then send nothing more (the connection stays open)
  status:CODE  answer with that HTTP status and no body
  header:N     answer with a header line of N bytes, then the file
--proxy: requests in absolute form ("GET http://host:port/path") are forwarded to their server
(forward) or answered 403 Forbidden (refuse). --log appends one line per request:
"<method> <target>", so a test can see which way a request went. Runs until killed.
"""
import argparse
import http.client
import http.server
import os
import pathlib
import socket
import ssl
import sys
import threading
import time
import urllib.parse

CHUNK = 64 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "http_peer"

    def log_message(self, fmt, *args):
        pass

    def record(self):
        if self.server.log:
            with self.server.log_lock, open(self.server.log, "a") as log:
                log.write(f"{self.command} {self.path}\n")

    def do_GET(self):
        self.record()
        if self.path.startswith("http://") or self.path.startswith("https://"):
            return self.proxy()
        path = urllib.parse.urlsplit(self.path).path
        fault = self.server.faults.get(path)
        if fault and fault[0] == "status":
            return self.answer(int(fault[1]))
        target = (self.server.root / urllib.parse.unquote(path).lstrip("/")).resolve()
        if self.server.root not in target.parents or not target.is_file():
            return self.answer(404)
        size = target.stat().st_size
        self.send_response(200)
        if fault and fault[0] == "header":
            self.send_header("X-Long", "a" * (int(fault[1]) - len("X-Long: ")))
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        with open(target, "rb") as body:
            if not fault or fault[0] == "header":
                self.wfile.flush()
                self.connection.sendfile(body)
            elif fault[0] == "slow":
                self.send_slowly(body, int(fault[1]))
            elif fault[0] == "break":
                self.wfile.write(body.read(int(fault[1])))
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
            elif fault[0] == "stall":
                self.wfile.write(body.read(int(fault[1])))
                self.wfile.flush()
                self.wait_for_client()

    def send_slowly(self, body, rate):
        piece = max(1, rate // 20)
        while True:
            data = body.read(piece)
            if not data:
                return
            try:
                self.wfile.write(data)
                self.wfile.flush()
            except OSError:
                return
            time.sleep(len(data) / rate)

    def wait_for_client(self):
        # Hold the connection open until the client gives up.
        self.connection.settimeout(None)
        try:
            while self.connection.recv(1024):
                pass
        except OSError:
            pass
        self.close_connection = True

    def answer(self, status):
        self.send_response(status)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def proxy(self):
        if self.server.proxy != "forward":
            return self.answer(403)
        url = urllib.parse.urlsplit(self.path)
        if url.scheme != "http":
            return self.answer(501)
        upstream = http.client.HTTPConnection(url.hostname, url.port or 80, timeout=30)
        target = url.path + ("?" + url.query if url.query else "")
        upstream.request("GET", target or "/", headers={"Host": url.netloc})
        response = upstream.getresponse()
        self.send_response(response.status)
        length = response.getheader("Content-Length")
        self.send_header("Content-Length", length if length is not None else "0")
        self.end_headers()
        while True:
            data = response.read(CHUNK)
            if not data:
                break
            self.wfile.write(data)
        upstream.close()


def parse_fault(text):
    path, _, kind = text.partition("=")
    name, _, arg = kind.partition(":")
    if name not in ("slow", "break", "stall", "status", "header"):
        raise argparse.ArgumentTypeError(f"unknown fault {name}")
    return path, (name, arg)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--fault", type=parse_fault, action="append", default=[])
    parser.add_argument("--proxy", choices=["forward", "refuse"])
    parser.add_argument("--log")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = parser.parse_args()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.root = pathlib.Path(args.root).resolve()
    server.faults = dict(args.fault)
    server.proxy = args.proxy
    server.log = args.log
    server.log_lock = threading.Lock()
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
