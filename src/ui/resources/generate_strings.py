#!/usr/bin/env python3
"""Writes the installer's string table (a resource script) from the message
table the driver uses, so that the stub's resources and the messages the
code knows are one list.

    generate_strings.py messages.h messages.cpp OUTPUT.rc
"""
import re
import sys


def main():
    header, source, output = sys.argv[1:4]
    ids = dict(re.findall(r"\b(Msg\w+)\s*=\s*(\d+)", open(header).read()))
    entries = re.findall(r'\{(Msg\w+),\s*"((?:[^"\\]|\\.)*)"\}', open(source).read())
    lines = ["// Generated from the message table; do not edit.", "STRINGTABLE", "BEGIN"]
    for name, text in sorted(entries, key=lambda entry: int(ids[entry[0]])):
        text = text.replace('\\"', '""')
        if "\\" in text:
            sys.exit("generate_strings.py: escape other than \\\" in %s" % name)
        lines.append('  %s, "%s"' % (ids[name], text))
    lines.append("END")
    with open(output, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
