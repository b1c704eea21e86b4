#!/usr/bin/env python3
"""Compiles the language files of NvxWin into a C++ string table.

    gen_text_table.py TABLE.cpp IDS.h LANGUAGE_FILE...

Each language file holds one block of texts:

    # comment
    @block<TAB>3            the block's language index (0..8)
    @font-size<TAB>8        the point size of the block's window font
    1600<TAB>OK             a text number (1000..1854) and its text

The reference block 0 (English) also names every text, so that code can say txt::kButtonOK
instead of 1600; IDS.h receives those constants:

    1600<TAB>ButtonOK<TAB>OK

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
REFERENCE_BLOCK = 0  # the block whose lines carry the names


def is_valid_name(name):
    """A C++ identifier that cannot clash with reserved ones: an ASCII letter, then letters or digits."""
    return name.isascii() and name.isalnum() and name[0].isalpha()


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
    """The block index, font size, texts by number and (reference block only) names by number."""
    try:
        with open(path, "rb") as f:
            raw = f.read()
        content = raw.decode("utf-8")
    except (OSError, UnicodeDecodeError) as e:
        raise BadInput(f"{path}: {e}")
    if content.startswith("\ufeff"):
        raise BadInput(f"{path}: remove the byte-order mark")
    block = font_size = None
    lines = {}  # number -> (where, the rest of the line)
    for lineno, line in enumerate(content.split("\n"), 1):
        where = f"{path}:{lineno}"
        line = line.rstrip("\r")
        if not line.strip() or line.startswith("#"):
            continue
        if "\t" not in line:
            raise BadInput(f"{where}: expected a number, a tab and a text")
        key, rest = line.split("\t", 1)
        if key == "@block":
            if block is not None or not rest.isdigit() or int(rest) >= BLOCK_COUNT:
                raise BadInput(f"{where}: one @block of 0..{BLOCK_COUNT - 1} expected")
            block = int(rest)
        elif key == "@font-size":
            if font_size is not None or not rest.isdigit() or not 1 <= int(rest) <= 72:
                raise BadInput(f"{where}: one @font-size in points expected")
            font_size = rest
        elif key.isdigit() and key.isascii():
            number = int(key)
            if not FIRST_NUMBER <= number <= LAST_NUMBER:
                raise BadInput(f"{where}: text number {number} outside {FIRST_NUMBER}..{LAST_NUMBER}")
            if number in lines:
                raise BadInput(f"{where}: text number {number} appears twice")
            lines[number] = (where, rest)
        else:
            raise BadInput(f"{where}: '{key}' is neither a text number nor @block/@font-size")
    if block is None or font_size is None:
        raise BadInput(f"{path}: @block and @font-size are required")
    texts, names = {}, {}
    for number, (where, rest) in lines.items():
        if block == REFERENCE_BLOCK:
            names[number], rest = split_name(rest, number, where, names)
        texts[number] = read_text(rest, number, where)
    return block, font_size, texts, names


def split_name(rest, number, where, names_so_far):
    if "\t" not in rest:
        raise BadInput(f"{where}: text {number} needs a name: number, tab, name, tab, text")
    name, text = rest.split("\t", 1)
    if not is_valid_name(name):
        raise BadInput(f"{where}: '{name}' is not a valid name (a letter, then letters or digits)")
    for other, other_name in names_so_far.items():
        if other_name == name:
            raise BadInput(f"{where}: the name {name} is already text {other}'s")
    return name, text


def read_text(text, number, where):
    value = unescape(text, where)
    if not value:
        raise BadInput(f"{where}: text {number} is empty")
    if "\0" in value:
        raise BadInput(f"{where}: text {number} holds a zero character")
    if len(value.encode("utf-8")) > MAX_TEXT_BYTES:
        raise BadInput(f"{where}: text {number} is longer than {MAX_TEXT_BYTES} bytes")
    return value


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


def write_if_changed(path, lines):
    """Replaces the file atomically, and only when its content changes (no needless rebuilds)."""
    content = "\n".join(lines)
    try:
        with open(path, encoding="ascii") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    with open(path + ".new", "w", encoding="ascii") as f:
        f.write(content)
    os.replace(path + ".new", path)


def table_lines(resources):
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
    return lines


def ids_lines(names, texts):
    lines = [
        "#pragma once",
        "// Generated from the English language file by gen_text_table.py; edit that, not this.",
        "// The text numbers by name: LoadText(txt::kButtonOK) instead of LoadText(1600).",
        "",
        "namespace nvxwin::txt {",
        "",
    ]
    for number in sorted(names):
        # ASCII without backslashes, so that the comment cannot run on into the next line
        english = texts[number].replace("\n", " ").replace("\\", "/").encode("ascii", "replace").decode()
        if len(english) > 60:
            english = english[:57] + "..."
        lines.append(f"inline constexpr int k{names[number]} = {number};  // {english}")
    lines += ["", "}  // namespace nvxwin::txt", ""]
    return lines


def main(argv):
    if len(argv) < 4:
        raise BadInput("usage: gen_text_table.py TABLE.cpp IDS.h LANGUAGE_FILE...")
    table_output, ids_output, inputs = argv[1], argv[2], argv[3:]
    resources = {}
    seen_blocks = {}
    reference = None
    for path in inputs:
        block, font_size, texts, names = read_block(path)
        if block in seen_blocks:
            raise BadInput(f"{path}: block {block} already comes from {seen_blocks[block]}")
        seen_blocks[block] = path
        if block == REFERENCE_BLOCK:
            reference = (names, texts)
        resources[FONT_SIZE_BASE_ID + block] = font_size
        for number, value in texts.items():
            resources[number - FIRST_NUMBER + BLOCK_STRIDE * block] = value
    if reference is None:
        raise BadInput(f"the reference block {REFERENCE_BLOCK}, which names the texts, is missing")
    write_if_changed(table_output, table_lines(resources))
    write_if_changed(ids_output, ids_lines(*reference))


if __name__ == "__main__":
    try:
        main(sys.argv)
    except BadInput as e:
        print(f"gen_text_table: {e}", file=sys.stderr)
        sys.exit(1)
