"""Runs shell blocks of the README as they stand and checks what they print.

    readme_commands.py README DIR [--skip LINE] FIRST_LINE...

Every FIRST_LINE names the ```sh block of README whose first line begins
with it. The blocks run in that order in one bash (set -e), in DIR, with
this process's environment, so that an export of one block holds in the
next. --skip LINE drops that line from the blocks (it must be there: the
install command that the caller ran its own way). A block followed by a bare
``` block (its output) must end its standard output with those lines; a
block whose line ends in a comment quoting a text ("...") must print that
text as a line. Silent on success; otherwise the differences on stderr and
status 1.
"""
import re
import subprocess
import sys

MARK = "@@ readme block done @@"


def fenced_blocks(text):
    """The fenced blocks of text: (language, lines, next_is_adjacent)."""
    blocks = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        opening = re.match(r"^```(\w*)\s*$", lines[i])
        if not opening:
            i += 1
            continue
        body = []
        i += 1
        while i < len(lines) and lines[i].rstrip() != "```":
            body.append(lines[i])
            i += 1
        i += 1
        gap = i
        while gap < len(lines) and not lines[gap].strip():
            gap += 1
        adjacent = gap < len(lines) and lines[gap].rstrip() == "```"
        blocks.append((opening.group(1), body, adjacent))
    return blocks


def main(argv):
    readme, directory = argv[0], argv[1]
    rest = argv[2:]
    skip = None
    if rest[:1] == ["--skip"]:
        skip, rest = rest[1], rest[2:]
    with open(readme, encoding="utf-8") as f:
        blocks = fenced_blocks(f.read())

    chosen = []
    skipped = False
    for first in rest:
        found = [k for k, (lang, body, _) in enumerate(blocks)
                 if lang == "sh" and body and body[0].startswith(first)]
        if len(found) != 1:
            sys.exit("README: %d sh blocks begin with %r" % (len(found), first))
        k = found[0]
        body = list(blocks[k][1])
        if skip is not None and skip in body:
            body.remove(skip)
            skipped = True
        expected = blocks[k + 1][1] if blocks[k][2] else None
        quoted = [m.group(1) for line in body
                  for m in [re.search(r'#.*"(.*)"\s*$', line)] if m]
        chosen.append((first, body, expected, quoted))
    if skip is not None and not skipped:
        sys.exit("README: no block has the line %r" % skip)

    script = "set -e\n" + "".join(
        "\n".join(body) + "\necho '%s'\n" % MARK for _, body, _, _ in chosen)
    done = subprocess.run(["bash", "-c", script], cwd=directory,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    outputs = done.stdout.decode("utf-8", "replace").split(MARK + "\n")
    failures = []
    if done.returncode != 0:
        failures.append("the blocks stopped with status %d after %d of %d;"
                        " stderr:\n%s" % (done.returncode, len(outputs) - 1,
                                          len(chosen),
                                          done.stderr.decode(errors="replace")))
    for (first, _, expected, quoted), out in zip(chosen, outputs):
        lines = [line.rstrip("\r") for line in out.split("\n")]
        if lines and lines[-1] == "":
            lines.pop()
        if expected is not None and lines[-len(expected):] != expected:
            failures.append("block %r printed:\n%s\nnot ending in:\n%s" %
                            (first, "\n".join(lines), "\n".join(expected)))
        for text in quoted:
            if text not in lines:
                failures.append("block %r printed:\n%s\nwithout the line %r" %
                                (first, "\n".join(lines), text))
    if failures:
        sys.stderr.write("\n".join(failures) + "\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
