#!/usr/bin/env python3
"""Sums up the test cases of one or more builds from the JUnit file that
ctest writes with --output-junit: per build how many passed, failed and were
skipped, each skipped case by name with the reason it gave, and last a line
"all: N passed, N failed, N skipped".

Usage: scripts/test_summary.py LABEL=JUNIT_FILE...
"""
import sys
import xml.etree.ElementTree as ElementTree


def skip_reason(output):
    """The message a case gave with GTEST_SKIP: the lines after "...: Skipped"."""
    lines = [line.rstrip("\r") for line in output.splitlines()]
    for start, line in enumerate(lines):
        if line.endswith(": Skipped"):
            reason = []
            for following in lines[start + 1:]:
                if following.startswith("[  SKIPPED ]"):
                    break
                reason.append(following.strip())
            return " ".join(part for part in reason if part) or "no reason given"
    return "no reason given"


def outcome(case):
    """passed, failed or skipped, as ctest judged the case."""
    if case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
        return "skipped"
    if case.find("failure") is not None or case.get("status") == "fail":
        return "failed"
    return "passed"


def summarise(label, junit_file):
    """Prints one build's counts and skipped cases; returns its counts."""
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    skipped = []
    for case in ElementTree.parse(junit_file).getroot().iter("testcase"):
        result = outcome(case)
        counts[result] += 1
        if result == "skipped":
            skipped.append((case.get("name"), skip_reason(case.findtext("system-out") or "")))
    print(f"  {label}: {counts['passed']} passed, {counts['failed']} failed, "
          f"{counts['skipped']} skipped")
    for name, reason in skipped:
        print(f"    skipped {name}: {reason}")
    return counts


def main(arguments):
    if not arguments or any("=" not in argument for argument in arguments):
        sys.exit(__doc__.strip().splitlines()[-1])
    total = {"passed": 0, "failed": 0, "skipped": 0}
    print("Test cases by build:")
    for argument in arguments:
        label, junit_file = argument.split("=", 1)
        for key, value in summarise(label, junit_file).items():
            total[key] += value
    print(f"all: {total['passed']} passed, {total['failed']} failed, {total['skipped']} skipped")


if __name__ == "__main__":
    main(sys.argv[1:])
