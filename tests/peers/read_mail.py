#!/usr/bin/python3
"""Reads a received message as a mail client would, with Python's email package.

    read_mail.py MESSAGE OUTDIR

Writes OUTDIR/subject.txt (the decoded subject, UTF-8) and OUTDIR/body.bin (the body after its
transfer encoding is undone), so that a test compares what the recipient reads, not the wire form.
"""
import email
import email.policy
import pathlib
import sys


def main():
    message = email.message_from_bytes(pathlib.Path(sys.argv[1]).read_bytes(), policy=email.policy.default)
    out = pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    (out / "subject.txt").write_text(str(message["subject"]), encoding="utf-8")
    (out / "body.bin").write_bytes(message.get_payload(decode=True))


if __name__ == "__main__":
    sys.exit(main())
