#!/usr/bin/python3
"""Writes src/base/CaseFoldTable.cpp, the table of Unicode's simple case folding that
base::CaseFold looks characters up in, from Unicode's CaseFolding.txt (Debian's
unicode-data package installs it as /usr/share/unicode/CaseFolding.txt).

The mappings of status C (common) and S (simple) are taken; F (full, one character to
several) and T (Turkic) are not. Consecutive characters that map by the same offset, one
after another or every second one (as A-Z, or the alternating capitals and small letters
of Latin Extended-A), become one run, so that the table is a few hundred lines.

Usage: scripts/casefold_table.py [CaseFolding.txt] > src/base/CaseFoldTable.cpp
"""
import re
import sys


def mappings(path):
    version = None
    pairs = []
    with open(path, encoding="utf-8") as data:
        for line in data:
            if version is None:
                found = re.match(r"#\s*CaseFolding-(\d+\.\d+\.\d+)\.txt", line)
                if found:
                    version = found.group(1)
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            code, status, target = [field.strip() for field in line.split(";")[:3]]
            if status in ("C", "S"):
                pairs.append((int(code, 16), int(target, 16)))
    return version, sorted(pairs)


def runs(pairs):
    """Groups the pairs into (first, last, step, offset) runs."""
    result = []
    for code, target in pairs:
        offset = target - code
        if result:
            first, last, step, run_offset = result[-1]
            gap = code - last
            if run_offset == offset and (gap == step or (first == last and gap in (1, 2))):
                result[-1] = (first, code, gap, offset)
                continue
        result.append((code, code, 1, offset))
    return result


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/CaseFolding.txt"
    version, pairs = mappings(path)
    table = runs(pairs)
    out = sys.stdout
    out.write("// Written by scripts/casefold_table.py from Unicode's CaseFolding-%s.txt; do not edit.\n" % version)
    out.write("#include \"CaseFoldTable.h\"\n\nnamespace base {\n\n")
    out.write("// %d mappings in %d runs.\n" % (len(pairs), len(table)))
    out.write("// clang-format off\n")
    out.write("const CaseFoldRun CaseFoldRuns[] = {\n")
    for first, last, step, offset in table:
        out.write("    {0x%04X, 0x%04X, %d, %d},\n" % (first, last, step, offset))
    out.write("};\n// clang-format on\n\nconst std::size_t CaseFoldRunCount = sizeof CaseFoldRuns / sizeof CaseFoldRuns[0];\n\n")
    out.write("} // namespace base\n")


if __name__ == "__main__":
    main()
