#!/usr/bin/env python3
"""The unit and end-to-end tests compile in batches of several files (a unity build): a constant that one test
file declares at namespace scope is seen by the files after it in the same batch, where it hides
a constant of the same name from a header, silently. Fails naming every constant of a test file
that a header of src/ or tests/ also declares, or that another test file declares too.

  scripts/check-test-names.py [ROOT]      checks ROOT/tests/unit and tests/e2e (ROOT: this
                                          repository)
  scripts/check-test-names.py --self-test plants both kinds of clash in a copy and fails unless
                                          each one is caught and the untouched copy passes
"""
import contextlib
import io
import os
import re
import shutil
import sys
import tempfile

# A constant defined at the start of a line, outside any function: `constexpr int kName = ...`,
# `const Masked kName[] = ...`, `static const char kName[] ...`.
DEFINITION = re.compile(
    r"^(?:static\s+|inline\s+)*(?:constexpr|const)\b[^=;(]*?\b(k[A-Z]\w*)\s*(?:\[[^\]]*\])*\s*[={]",
    re.M)
# Any k-name a header declares: constants, enumerators.
HEADER_NAME = re.compile(r"\b(k[A-Z]\w*)\s*(?:\[[^\]]*\])*\s*[=,{}]")


def files(root, folder, suffixes):
    for base, _, names in os.walk(os.path.join(root, folder)):
        for name in sorted(names):
            if name.endswith(suffixes):
                yield os.path.join(base, name)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def declared_names(root, folders):
    declared = {}
    for folder in folders:
        for header in files(root, folder, (".h",)):
            for name in HEADER_NAME.findall(read(header)):
                declared.setdefault(name, os.path.relpath(header, root))
    return declared


# Each test program with the folders of the headers it reads.
PROGRAMS = {
    os.path.join("tests", "unit"): ("src", os.path.join("tests", "unit"), os.path.join("tests", "fake")),
    os.path.join("tests", "e2e"): ("src", os.path.join("tests", "e2e")),
}


def check(root):
    faults = []
    for folder, header_folders in PROGRAMS.items():
        declared = declared_names(root, header_folders)
        owner = {}
        for test in files(root, folder, (".cpp",)):
            rel = os.path.relpath(test, root)
            for name in sorted(set(DEFINITION.findall(read(test)))):
                if name in declared:
                    faults.append(f"{rel}: {name} is also declared in {declared[name]}")
                elif name in owner:
                    faults.append(f"{rel}: {name} is also declared in {owner[name]}")
                else:
                    owner[name] = rel
    for fault in faults:
        print(f"check-test-names: {fault}; the unity build would let one hide the other: "
              "rename the test's constant", file=sys.stderr)
    return 1 if faults else 0


def self_test(root):
    with tempfile.TemporaryDirectory() as tmp:
        for folder in ("src", "tests"):
            shutil.copytree(os.path.join(root, folder), os.path.join(tmp, folder))
        if check(tmp) != 0:
            print("check-test-names: the untouched copy fails", file=sys.stderr)
            return 1
        unit = os.path.join(tmp, "tests", "unit")
        plants = {
            "planted_a_test.cpp": "namespace {\nconstexpr int kMaxIterations = 1;\n}\n",
            "planted_b_test.cpp": "namespace {\nconst char kPlantedTwice[] = \"a\";\n}\n",
            "planted_c_test.cpp": "namespace {\nconst char kPlantedTwice[] = \"b\";\n}\n",
        }
        for name, text in plants.items():
            with open(os.path.join(unit, name), "w", encoding="utf-8") as f:
                f.write(text)
        report = io.StringIO()
        with contextlib.redirect_stderr(report):
            rc = check(tmp)
        caught = report.getvalue()
        # A header's constant, and one constant in two test files.
        if rc == 0 or "planted_a_test.cpp: kMaxIterations" not in caught or \
                "planted_c_test.cpp: kPlantedTwice" not in caught:
            print("check-test-names: a planted clash went unseen:\n" + caught, file=sys.stderr)
            return 1
    print("check-test-names: self-test caught both planted clashes")
    return 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    args = sys.argv[1:]
    if args == ["--self-test"]:
        return self_test(root)
    if args:
        root = args[0]
    rc = check(root)
    if rc == 0:
        print("check-test-names: no test constant clashes with another")
    return rc


if __name__ == "__main__":
    sys.exit(main())
