#!/usr/bin/env python3
"""Compiles the language files of NvxWin into a C++ string table.

    gen_text_table.py OUTPUT.cpp LANGUAGE_FILE...

Each language file holds one block of texts:

    # comment
    @block<TAB>3            the block's language index (0..8)
    @font-size<TAB>8        the point size of the block's window font
    1600<TAB>OK             a text number (1000..1854) and its text

In a text, \\t, \\n and \\\\ stand for a tab, a line break and a backslash. A text number N of
block k lands at resource id N - 1000 + 5000 * k; the font size of block k at id 65000 + k.
Anything malformed stops the build with the file and line at fault, so a slip in a translation
never reaches the program as a missing or garbled text.
"""

import os
import sys

FIRST_NUMBER, LAST_NUMBER = 1000, 1854
BLOCK_COUNT = 9
BLOCK_STRIDE = 5000
FONT_SIZE_BASE_ID = 65000
MAX_TEXT_BYTES = 1023  # what the string-table reader returns at most


class BadInput(Exception):
    pass


def unescape(text, where):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            nxt = text[i + 1 : i + 2]
            if nxt not in ("t", "n", "\\"):
                raise BadInput(f"{where}: unknown escape '\\{nxt}' (use \\t, \\n or \\\\)")
            out.append({"t": "\t", "n": "\n", "\\": "\\"}[nxt])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_block(path):
    try:
        with open(path, "rb") as f:
            raw = f.read()
        content = raw.decode("utf-8")
    except (OSError, UnicodeDecodeError) as e:
        raise BadInput(f"{path}: {e}")
    if content.startswith("\ufeff"):
        raise BadInput(f"{path}: remove the byte-order mark")
    block = font_size = None
    texts = {}
    for lineno, line in enumerate(content.split("\n"), 1):
        where = f"{path}:{lineno}"
        line = line.rstrip("\r")
        if not line.strip() or line.startswith("#"):
            continue
        if "\t" not in line:
            raise BadInput(f"{where}: expected a number, a tab and a text")
        key, text = line.split("\t", 1)
        if key == "@block":
            if block is not None or not text.isdigit() or int(text) >= BLOCK_COUNT:
                raise BadInput(f"{where}: one @block of 0..{BLOCK_COUNT - 1} expected")
            block = int(text)
        elif key == "@font-size":
            if font_size is not None or not text.isdigit() or not 1 <= int(text) <= 72:
                raise BadInput(f"{where}: one @font-size in points expected")
            font_size = text
        elif key.isdigit() and key.isascii():
            number = int(key)
            if not FIRST_NUMBER <= number <= LAST_NUMBER:
                raise BadInput(f"{where}: text number {number} outside {FIRST_NUMBER}..{LAST_NUMBER}")
            if number in texts:
                raise BadInput(f"{where}: text number {number} appears twice")
            value = unescape(text, where)
            if not value:
                raise BadInput(f"{where}: text {number} is empty")
            if "\0" in value:
                raise BadInput(f"{where}: text {number} holds a zero character")
            if len(value.encode("utf-8")) > MAX_TEXT_BYTES:
                raise BadInput(f"{where}: text {number} is longer than {MAX_TEXT_BYTES} bytes")
            texts[number] = value
        else:
            raise BadInput(f"{where}: '{key}' is neither a text number nor @block/@font-size")
    if block is None or font_size is None:
        raise BadInput(f"{path}: @block and @font-size are required")
    return block, font_size, texts


def cpp_literal(value):
    """An ASCII-only C++ literal; other bytes as three-digit octal escapes (no run-on digits)."""
    out = []
    for byte in value.encode("utf-8"):
        ch = chr(byte)
        if ch == "\\" or ch == '"':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif 0x20 <= byte < 0x7F and ch != "?":  # "?" could start a trigraph in older modes
            out.append(ch)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def main(argv):
    if len(argv) < 3:
        raise BadInput("usage: gen_text_table.py OUTPUT.cpp LANGUAGE_FILE...")
    output, inputs = argv[1], argv[2:]
    resources = {}
    seen_blocks = {}
    for path in inputs:
        block, font_size, texts = read_block(path)
        if block in seen_blocks:
            raise BadInput(f"{path}: block {block} already comes from {seen_blocks[block]}")
        seen_blocks[block] = path
        resources[FONT_SIZE_BASE_ID + block] = font_size
        for number, value in texts.items():
            resources[number - FIRST_NUMBER + BLOCK_STRIDE * block] = value
    lines = [
        "// Generated from the language files by gen_text_table.py; edit those, not this.",
        '#include "TextTable.h"',
        "",
        "namespace nvxwin::detail {",
        "",
        "// Sorted by id.",
        "const TextResource kTextResources[] = {",
    ]
    for rid in sorted(resources):
        value = resources[rid]
        lines.append(f"    {{{rid}, {{{cpp_literal(value)}, {len(value.encode('utf-8'))}}}}},")
    lines += [
        "};",
        "",
        "const std::size_t kTextResourceCount = sizeof(kTextResources) / sizeof(kTextResources[0]);",
        "",
        "}  // namespace nvxwin::detail",
        "",
    ]
    with open(output + ".new", "w", encoding="ascii") as f:
        f.write("\n".join(lines))
    os.replace(output + ".new", output)


if __name__ == "__main__":
    try:
        main(sys.argv)
    except BadInput as e:
        print(f"gen_text_table: {e}", file=sys.stderr)
        sys.exit(1)
