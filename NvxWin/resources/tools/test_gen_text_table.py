#!/usr/bin/env python3
"""The language-file compiler turns good files into the table and stops on every malformed one."""

import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_text_table.py")
HEADER = "@block\t{block}\n@font-size\t8\n"
ENGLISH = HEADER.format(block=0) + "1600\tButtonOK\tOK\n"


class GenTextTableTest(unittest.TestCase):
    def run_generator(self, *contents):
        with tempfile.TemporaryDirectory() as folder:
            inputs = []
            for i, content in enumerate(contents):
                path = os.path.join(folder, f"lang{i}.txt")
                with open(path, "wb") as f:
                    f.write(content if isinstance(content, bytes) else content.encode("utf-8"))
                inputs.append(path)
            table_path, ids_path = os.path.join(folder, "table.cpp"), os.path.join(folder, "TextIds.h")
            result = subprocess.run(
                [sys.executable, GENERATOR, table_path, ids_path, *inputs], capture_output=True, text=True
            )
            table = ids = None
            if result.returncode == 0:
                with open(table_path, encoding="ascii") as f:
                    table = f.read()
                with open(ids_path, encoding="ascii") as f:
                    ids = f.read()
            return result, table, ids

    def assert_refused(self, *contents, because):
        result, _, _ = self.run_generator(*contents)
        self.assertEqual(result.returncode, 1)
        self.assertIn("gen_text_table:", result.stderr)
        self.assertIn(because, result.stderr)

    def test_good_files_become_sorted_ascii_entries(self):
        english = HEADER.format(block=0) + "# a comment\n\n1600\tButtonOK\tOK\n1000\tTricky\t&Tab\\there\\nand \\\\ \"q\"?\n"
        japanese = HEADER.format(block=6).replace("8", "9") + "1600\tOK\n1001\t表示\n"
        result, table, _ = self.run_generator(english, japanese)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('{0, {"&Tab\\there\\nand \\\\ \\"q\\"\\077", 20}}', table)
        self.assertIn('{30001, {"\\350\\241\\250\\347\\244\\272", 6}}', table)  # 表示 as UTF-8 bytes
        self.assertIn('{65006, {"9", 1}}', table)
        ids = [int(line.split(",")[0].strip(" {")) for line in table.splitlines() if line.startswith("    {")]
        self.assertEqual(ids, sorted(ids))
        self.assertEqual(ids, [0, 600, 30001, 30600, 65000, 65006])

    def test_the_english_names_become_constants(self):
        english = HEADER.format(block=0) + "1600\tButtonOK\tOK\n1001\tMsgTwoLines\tA\\nB \\\\ \\\\\n"
        result, table, ids = self.run_generator(english, HEADER.format(block=3) + "1600\tOK\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("inline constexpr int kButtonOK = 1600;  // OK\n", ids)
        # A backslash at the end of a comment would swallow the next line: none reaches the header.
        self.assertIn("inline constexpr int kMsgTwoLines = 1001;  // A B / /\n", ids)
        self.assertLess(ids.index("= 1001;"), ids.index("= 1600;"))  # sorted by number
        self.assertIn('{600, {"OK", 2}}', table)  # the name is not part of the text
        self.assertIn('{15600, {"OK", 2}}', table)  # other languages keep number and text only

    def test_malformed_files_stop_the_build(self):
        cases = {
            "no tab": HEADER.format(block=0) + "1600 OK\n",
            "out of range": HEADER.format(block=0) + "999\tLow\tLow\n",
            "above range": HEADER.format(block=0) + "1855\tHigh\tHigh\n",
            "twice": HEADER.format(block=0) + "1600\tA\tOK\n1600\tB\tOK again\n",
            "empty text": HEADER.format(block=0) + "1600\tButtonOK\t\n",
            "bad escape": HEADER.format(block=0) + "1600\tButtonOK\tO\\K\n",
            "no block": "@font-size\t8\n1600\tOK\n",
            "block twice": HEADER.format(block=0) + "@block\t1\n",
            "block too big": "@block\t9\n@font-size\t8\n",
            "bad size": "@block\t0\n@font-size\teight\n",
            "unknown key": HEADER.format(block=0) + "@color\tred\n",
            "too long": HEADER.format(block=0) + "1600\tButtonOK\t" + "x" * 1024 + "\n",
            "not utf-8": (HEADER.format(block=0) + "1600\tButtonOK\t").encode() + b"\xe9\n",
            "byte-order mark": "\ufeff" + HEADER.format(block=0),
        }
        for name, content in cases.items():
            with self.subTest(name):
                self.assert_refused(content, because="")
        self.assert_refused(ENGLISH, HEADER.format(block=3), HEADER.format(block=3), because="already")
        self.assert_refused(HEADER.format(block=3) + "1600\tOK\n", because="reference block 0")

    def test_bad_names_stop_the_build(self):
        cases = {
            "no name": ("1600\tOK\n", "needs a name"),
            "empty name": ("1600\t\tOK\n", "not a valid name"),
            "digit first": ("1600\t1OK\tOK\n", "not a valid name"),
            "underscore": ("1600\t_OK\tOK\n", "not a valid name"),
            "space": ("1600\tButton OK\tOK\n", "not a valid name"),
            "non-ASCII": ("1600\tBoutonÉ\tOK\n", "not a valid name"),
            "duplicate": ("1600\tButtonOK\tOK\n1601\tButtonOK\tCancel\n", "already text 1600's"),
        }
        for name, (lines, because) in cases.items():
            with self.subTest(name):
                self.assert_refused(HEADER.format(block=0) + lines, because=because)

if __name__ == "__main__":
    unittest.main()
