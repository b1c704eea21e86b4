#!/usr/bin/python3
"""A loopback SMTP server for tests and the demo: keeps every message it receives.

    smtp_sink.py MAILDIR [--port N] [--mode MODE]

Prints "PORT <n>" on its first line of output once it listens (port 0 picks a free one).
keep: each message becomes MAILDIR/<n>.eml (the bytes of DATA) and MAILDIR/<n>.json (envelope).
silent: accepts connections and never says a word (for time-out tests).
The other modes play a misbehaving relay (see SCRIPTS; tests/peers/README.md has the table):
where one goes quiet it first creates MAILDIR/stalled-<step> (greeting, data, dot, quit).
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


async def serve_silent(sock, maildir):
    async def hold(reader, writer):
        (maildir / "stalled-greeting").touch()
        await reader.read()  # never answer; wait for the client to give up
        writer.close()
    server = await asyncio.start_server(hold, sock=sock)
    async with server:
        await server.serve_forever()


# What a scripted relay does at each step; a step it does not name it answers as a good relay.
SCRIPTS = {
    "drop-data": {"data-body": "drop"},
    "stall-data": {"data-body": "stall"},
    "stall-dot": {"dot": "stall"},
    "stall-quit": {"quit": "stall"},
    "reject-rcpt": {"rcpt": "550 5.1.1 mailbox unknown"},
    "reject-data": {"dot": "554 5.6.0 message refused: content rejected"},
    "no-8bitmime": {},
}


async def serve_scripted(sock, maildir, mode):
    script = SCRIPTS[mode]
    count = 0

    async def stall(reader, stage):
        # Say where the relay went quiet, so a test can act at exactly that point.
        (maildir / f"stalled-{stage}").touch()
        while await reader.read(65536):
            pass  # take whatever comes, answer nothing, until the client hangs up

    async def talk(reader, writer):
        nonlocal count
        writer.write(b"220 sink ready\r\n")
        while True:
            line = await reader.readline()
            if not line:
                break
            verb = line[:4].upper()
            if verb in (b"EHLO", b"HELO"):
                # No 8BITMIME, no STARTTLS: the plainest relay there is.
                writer.write(b"250-sink\r\n250 SIZE 67108864\r\n" if verb == b"EHLO" else b"250 sink\r\n")
            elif verb == b"RCPT" and "rcpt" in script:
                writer.write(script["rcpt"].encode() + b"\r\n")
            elif verb == b"DATA":
                writer.write(b"354 go ahead\r\n")
                await writer.drain()
                action = script.get("data-body")
                if action == "drop":
                    await reader.read(100)
                    writer.transport.abort()
                    return
                if action == "stall":
                    # Stop reading: the client's send buffer fills and it sits in mid-DATA.
                    await reader.read(100)
                    (maildir / "stalled-data").touch()
                    await asyncio.Event().wait()
                body = bytearray()
                while not body.endswith(b"\r\n.\r\n") and body != b".\r\n":
                    chunk = await reader.readline()
                    if not chunk:
                        return
                    body += chunk
                if script.get("dot") == "stall":
                    count += 1
                    (maildir / f"{count:04d}.eml").write_bytes(unstuff(bytes(body)))
                    await stall(reader, "dot")
                    break
                if "dot" in script:
                    writer.write(script["dot"].encode() + b"\r\n")
                else:
                    count += 1
                    (maildir / f"{count:04d}.eml").write_bytes(unstuff(bytes(body)))
                    writer.write(b"250 Message accepted for delivery\r\n")
            elif verb == b"QUIT":
                if script.get("quit") == "stall":
                    await stall(reader, "quit")
                    break
                writer.write(b"221 bye\r\n")
                await writer.drain()
                break
            else:
                writer.write(b"250 ok\r\n")
            await writer.drain()
        writer.close()

    server = await asyncio.start_server(talk, sock=sock)
    async with server:
        await server.serve_forever()


def unstuff(data):
    """The message as the client meant it: the final dot line gone, leading dots unstuffed."""
    lines = data[:-3].split(b"\r\n") if data.endswith(b"\r\n.\r\n") else []
    return b"\r\n".join(l[1:] if l.startswith(b".") else l for l in lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("maildir")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--mode", choices=["keep", "silent"] + sorted(SCRIPTS), default="keep")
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
        asyncio.run(serve_silent(sock, maildir) if args.mode == "silent" else serve_scripted(sock, maildir, args.mode))


if __name__ == "__main__":
    sys.exit(main())
