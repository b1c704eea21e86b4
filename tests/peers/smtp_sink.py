#!/usr/bin/python3
"""A loopback SMTP server for tests and the demo: keeps every message it receives.

    smtp_sink.py MAILDIR [--port N] [--mode keep|silent|drop-data]

Prints "PORT <n>" on its first line of output once it listens (port 0 picks a free one).
keep: each message becomes MAILDIR/<n>.eml (the bytes of DATA) and MAILDIR/<n>.json (envelope).
silent: accepts connections and never says a word (for time-out tests).
drop-data: greets and takes commands, then drops the connection in the middle of DATA.
Runs until killed.
"""
import argparse
import asyncio
import json
import pathlib
import socket
import sys


class KeepingHandler:
    def __init__(self, maildir):
        self.maildir = maildir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = self.maildir / f"{self.count:04d}"
        base.with_suffix(".eml").write_bytes(envelope.original_content or envelope.content)
        base.with_suffix(".json").write_text(json.dumps({
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "peer": list(session.peer)[:2],
        }))
        return "250 Message accepted for delivery"


async def serve_silent(sock):
    async def hold(reader, writer):
        await reader.read()  # never answer; wait for the client to give up
        writer.close()
    server = await asyncio.start_server(hold, sock=sock)
    async with server:
        await server.serve_forever()


async def serve_drop_data(sock):
    async def talk(reader, writer):
        writer.write(b"220 sink ready\r\n")
        while True:
            line = await reader.readline()
            if not line:
                break
            verb = line[:4].upper()
            if verb in (b"EHLO", b"HELO"):
                writer.write(b"250 sink\r\n")
            elif verb == b"DATA":
                writer.write(b"354 go ahead\r\n")
                await writer.drain()
                await reader.read(100)
                writer.transport.abort()
                return
            elif verb == b"QUIT":
                writer.write(b"221 bye\r\n")
                break
            else:
                writer.write(b"250 ok\r\n")
            await writer.drain()
        writer.close()
    server = await asyncio.start_server(talk, sock=sock)
    async with server:
        await server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("maildir")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--mode", choices=["keep", "silent", "drop-data"], default="keep")
    args = parser.parse_args()
    maildir = pathlib.Path(args.maildir)
    maildir.mkdir(parents=True, exist_ok=True)

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", args.port))
    sock.listen(16)
    port = sock.getsockname()[1]

    if args.mode == "keep":
        from aiosmtpd.smtp import SMTP

        loop = asyncio.new_event_loop()
        handler = KeepingHandler(maildir)
        server = loop.run_until_complete(loop.create_server(
            lambda: SMTP(handler, decode_data=False, data_size_limit=64 * 1024 * 1024), sock=sock))
        print(f"PORT {port}", flush=True)
        loop.run_forever()
    else:
        print(f"PORT {port}", flush=True)
        asyncio.run(serve_silent(sock) if args.mode == "silent" else serve_drop_data(sock))


if __name__ == "__main__":
    sys.exit(main())
