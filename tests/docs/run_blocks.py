"""Runs the command blocks of the READMEs that are marked runnable, so the docs cannot drift.

usage: run_blocks.py SOURCE_DIR BUILD_DIR README...

A fenced block (sh or python) right after the line <!-- docs-test: run --> is run as the
README shows it, in BUILD_DIR/docs_test, a folder that looks like the source tree (each entry a link to
the real one) with build/ being BUILD_DIR, and HOME a folder of its own too, so that an install
prefix under $HOME stays in the scratch. Python blocks run with build/python on the path,
as the README says. A block right after <!-- docs-test: output --> must equal the end of
the standard output of the block run before it. The blocks of one README run in order."""
import os
import re
import shutil
import subprocess
import sys

RUN = "<!-- docs-test: run -->"
OUTPUT = "<!-- docs-test: output -->"
BLOCK_TIMEOUT_S = 300
PYTHON = "/usr/bin/python3"  # Debian's, where the bindings' dependencies live


def blocks(path):
    """(line, kind, language, text) of each marked block."""
    lines = open(path).read().split("\n")
    found = []
    for i, line in enumerate(lines):
        kind = {RUN: "run", OUTPUT: "output"}.get(line.strip())
        if kind is None:
            continue
        fence = re.match(r"^(\s*)```(\w*)\s*$", lines[i + 1]) if i + 1 < len(lines) else None
        if not fence:
            sys.exit("%s:%d: a marker must be followed by a fenced block" % (path, i + 1))
        body = []
        for j in range(i + 2, len(lines)):
            if lines[j].strip() == "```":
                break
            body.append(lines[j][len(fence.group(1)):])
        else:
            sys.exit("%s:%d: unterminated block" % (path, i + 2))
        found.append((i + 2, kind, fence.group(2), "\n".join(body) + "\n"))
    return found


def scratch_tree(source, build):
    # Always the same folder: what a block configures in build/ remembers its source path.
    root = os.path.join(build, "docs_test")
    shutil.rmtree(root, ignore_errors=True)
    os.mkdir(root)
    for entry in os.listdir(source):
        if entry == ".git" or entry.startswith("build"):
            continue
        os.symlink(os.path.join(source, entry), os.path.join(root, entry))
    os.symlink(build, os.path.join(root, "build"))
    os.mkdir(os.path.join(root, "home"))
    return root


def run(root, language, text):
    env = dict(os.environ, HOME=os.path.join(root, "home"))
    if language == "python":
        env["PYTHONPATH"] = os.path.join(root, "build", "python")
        command = [PYTHON, "-c", text]
    elif language in ("sh", "bash", ""):
        command = ["bash", "-euo", "pipefail", "-c", text]
    else:
        raise ValueError("cannot run a %r block" % language)
    return subprocess.run(command, cwd=root, env=env, capture_output=True, text=True,
                          timeout=BLOCK_TIMEOUT_S)


def tree_status(source):
    """What git sees changed in the source tree (None outside a git checkout)."""
    result = subprocess.run(["git", "-C", source, "status", "--porcelain"], capture_output=True,
                            text=True)
    return result.stdout if result.returncode == 0 else None


def main():
    source, build, readmes = sys.argv[1], sys.argv[2], sys.argv[3:]
    root = scratch_tree(source, build)
    before = tree_status(source)
    failures = 0
    for readme in readmes:
        name = os.path.relpath(readme, source)
        last = None
        for line, kind, language, text in blocks(readme):
            where = "%s:%d" % (name, line)
            if kind == "output":
                if last is None:
                    print("%s: output block without a run block before it" % where)
                    failures += 1
                elif not last.stdout.rstrip().endswith(text.rstrip()):
                    print("%s: the output differs from the README:\n%s" % (where, last.stdout))
                    failures += 1
                continue
            last = run(root, language, text)
            if last.returncode != 0:
                print("%s: exit status %d\n%s%s" % (where, last.returncode, last.stdout, last.stderr))
                failures += 1
            else:
                print("%s: ok" % where)
    after = tree_status(source)
    if before != after:
        print("the blocks changed the source tree (git status before and after):\n%s---\n%s"
              % (before, after))
        failures += 1
    print("%d failing block(s)" % failures if failures else "every marked block ran as shown")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
