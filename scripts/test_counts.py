#!/usr/bin/env python3
"""Counts the test cases of one test run from the JUnit XML files that the
unit tests (GoogleTest) and the whole-compiler tests (lit) leave in a results
folder, and prints them per kind: how many ran, passed, failed, were skipped.

Usage: scripts/test_counts.py RESULTS_DIR
Exit 1 when a case failed or no result was found.
"""
import glob
import os
import sys
import xml.etree.ElementTree as ET


def count(path):
    """(cases, failures, skipped) of one JUnit file."""
    cases = failures = skipped = 0
    for case in ET.parse(path).getroot().iter("testcase"):
        cases += 1
        if case.find("failure") is not None or case.find("error") is not None:
            failures += 1
        elif case.find("skipped") is not None or case.get("status") == "notrun":
            skipped += 1
    return cases, failures, skipped


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    files = sorted(glob.glob(os.path.join(sys.argv[1], "*.xml")))
    if not files:
        print("no test results in " + sys.argv[1])
        return 1
    totals = {"unit": [0, 0, 0, 0], "e2e": [0, 0, 0, 0]}
    for path in files:
        kind = os.path.basename(path).split("-", 1)[0]
        if kind not in totals:
            continue
        cases, failures, skipped = count(path)
        t = totals[kind]
        t[0] += 1
        t[1] += cases
        t[2] += failures
        t[3] += skipped
    failed = 0
    for kind, label in (("unit", "unit test cases"), ("e2e", "whole-compiler tests")):
        areas, cases, failures, skipped = totals[kind]
        failed += failures
        print("%-21s %6d in %2d areas: %d passed, %d failed, %d skipped"
              % (label, cases, areas, cases - failures - skipped, failures, skipped))
    cases = totals["unit"][1] + totals["e2e"][1]
    print("%-21s %6d" % ("test cases in all", cases))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
