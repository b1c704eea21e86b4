#!/usr/bin/env python3
"""The language-file compiler turns good files into the table and stops on every malformed one."""

import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gen_text_table.py")
HEADER = "@block\t{block}\n@font-size\t8\n"


class GenTextTableTest(unittest.TestCase):
    def run_generator(self, *contents):
        with tempfile.TemporaryDirectory() as folder:
            inputs = []
            for i, content in enumerate(contents):
                path = os.path.join(folder, f"lang{i}.txt")
                with open(path, "wb") as f:
                    f.write(content if isinstance(content, bytes) else content.encode("utf-8"))
                inputs.append(path)
            output = os.path.join(folder, "table.cpp")
            result = subprocess.run([sys.executable, GENERATOR, output, *inputs], capture_output=True, text=True)
            table = None
            if result.returncode == 0:
                with open(output, encoding="ascii") as f:
                    table = f.read()
            return result, table

    def test_good_files_become_sorted_ascii_entries(self):
        english = HEADER.format(block=0) + "# a comment\n\n1600\tOK\n1000\t&Tab\\there\\nand \\\\ \"q\"?\n"
        japanese = HEADER.format(block=6).replace("8", "9") + "1600\tOK\n1001\t表示\n"
        result, table = self.run_generator(english, japanese)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('{0, {"&Tab\\there\\nand \\\\ \\"q\\"\\077", 20}}', table)
        self.assertIn('{30001, {"\\350\\241\\250\\347\\244\\272", 6}}', table)  # 表示 as UTF-8 bytes
        self.assertIn('{65006, {"9", 1}}', table)
        ids = [int(line.split(",")[0].strip(" {")) for line in table.splitlines() if line.startswith("    {")]
        self.assertEqual(ids, sorted(ids))
        self.assertEqual(ids, [0, 600, 30001, 30600, 65000, 65006])

    def test_malformed_files_stop_the_build(self):
        cases = {
            "no tab": HEADER.format(block=0) + "1600 OK\n",
            "out of range": HEADER.format(block=0) + "999\tLow\n",
            "above range": HEADER.format(block=0) + "1855\tHigh\n",
            "twice": HEADER.format(block=0) + "1600\tOK\n1600\tOK again\n",
            "empty text": HEADER.format(block=0) + "1600\t\n",
            "bad escape": HEADER.format(block=0) + "1600\tO\\K\n",
            "no block": "@font-size\t8\n1600\tOK\n",
            "block twice": HEADER.format(block=0) + "@block\t1\n",
            "block too big": "@block\t9\n@font-size\t8\n",
            "bad size": "@block\t0\n@font-size\teight\n",
            "unknown key": HEADER.format(block=0) + "@color\tred\n",
            "too long": HEADER.format(block=0) + "1600\t" + "x" * 1024 + "\n",
            "not utf-8": (HEADER.format(block=0) + "1600\t").encode() + b"\xe9\n",
            "byte-order mark": "\ufeff" + HEADER.format(block=0),
        }
        for name, content in cases.items():
            with self.subTest(name):
                result, _ = self.run_generator(content)
                self.assertEqual(result.returncode, 1)
                self.assertIn("gen_text_table:", result.stderr)
        result, _ = self.run_generator(HEADER.format(block=3), HEADER.format(block=3))
        self.assertEqual(result.returncode, 1)
        self.assertIn("already", result.stderr)


if __name__ == "__main__":
    unittest.main()
