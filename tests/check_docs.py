#!/usr/bin/env python3
"""docs/commands.md against the host's own help: each fenced block that
follows a marker `<!-- help: ARGS -->` must be what `MERIDAN.EXE ARGS`
prints, and every command the general help lists must have its block.

  check_docs.py MERIDAN.EXE SOURCE_ROOT [--page FILE]   # check; exit 1 on a difference
  check_docs.py MERIDAN.EXE SOURCE_ROOT --write         # put the host's help in the blocks

--page checks another file than docs/commands.md (the test of the check).
--write also adds a section at the end for a command the page lacks.
"""
import difflib
import os
import re
import subprocess
import sys

MARKER = re.compile(r"^<!-- help: (.+) -->$")
FENCE = "```"


def host_help(host, root, args):
    run = subprocess.run([os.path.join(root, "scripts", "wine-run"), host] + args.split(),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    if run.returncode != 0:
        raise SystemExit("check_docs: MERIDAN.EXE %s exited %d: %s"
                         % (args, run.returncode, run.stderr.decode(errors="replace")))
    return run.stdout.decode("utf-8").replace("\r\n", "\n").rstrip("\n").split("\n")


def listed_commands(general_help):
    """The command names of the general help's "commands:" list."""
    names, inside = [], False
    for line in general_help:
        if line == "commands:":
            inside = True
        elif inside and not line:
            break
        elif inside:
            match = re.match(r"^  ([a-z]+)", line)
            if match:
                names.append(match.group(1))
    return names


def blocks(lines):
    """(marker args, first line of the block's text, line after its text) per marker."""
    found = []
    for index, line in enumerate(lines):
        match = MARKER.match(line)
        if not match:
            continue
        start = index + 1
        if start >= len(lines) or not lines[start].startswith(FENCE):
            raise SystemExit("check_docs: line %d: the marker is not followed by a fenced block" % (index + 1))
        end = start + 1
        while end < len(lines) and lines[end] != FENCE:
            end += 1
        if end == len(lines):
            raise SystemExit("check_docs: line %d: the fenced block is not closed" % (start + 1))
        found.append((match.group(1), start + 1, end))
    return found


def main():
    args = sys.argv[1:]
    write = "--write" in args
    if write:
        args.remove("--write")
    page = None
    if "--page" in args:
        at = args.index("--page")
        if at + 1 >= len(args):
            raise SystemExit(__doc__)
        page = args[at + 1]
        del args[at:at + 2]
    if len(args) != 2:
        raise SystemExit(__doc__)
    host, root = args
    page = page or os.path.join(root, "docs", "commands.md")
    with open(page, encoding="utf-8") as f:
        lines = f.read().split("\n")

    faults = []
    general = host_help(host, root, "--help")
    wanted = ["--help"] + [name + " --help" for name in listed_commands(general)]
    documented = {call for call, _, _ in blocks(lines)}
    for missing in [call for call in wanted if call not in documented]:
        if write:
            while lines and not lines[-1]:
                lines.pop()
            lines += ["", "## `%s`" % missing.split()[0], "", "<!-- help: %s -->" % missing, FENCE + "text", FENCE, ""]
        else:
            faults.append("%s has no block <!-- help: %s -->" % (page, missing))
    found = blocks(lines)

    # From the last block back, so that a rewritten block moves none before it.
    for call, first, end in reversed(found):
        expected = general if call == "--help" else host_help(host, root, call)
        if lines[first:end] != expected:
            if write:
                lines[first:end] = expected
            else:
                faults.append("%s differs from MERIDAN.EXE %s:\n%s" % (page, call, "\n".join(
                    difflib.unified_diff(lines[first:end], expected, page, "MERIDAN.EXE " + call,
                                         lineterm=""))))
    if write:
        with open(page, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
    for fault in faults:
        print("FAIL: " + fault)
    if faults:
        print("regenerate the blocks: tests/check_docs.py build/bin/MERIDAN.EXE . --write")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
