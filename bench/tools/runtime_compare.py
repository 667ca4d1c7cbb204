#!/usr/bin/env python3
"""Compares two builds of the run-time benchmark (see bench/runtime.sh --before).

Reads the raw samples that bench/runtime.sh collected, one tab-separated line each:
build (before or after), round, row, form (0 plovis, 1 by hand, 2 rebound), the binary's own
round, ns per call, bytes and blocks per call, future size, method, via. Prints a markdown
table: plovis before and after (medians), the median of the round-by-round ratios after /
before and after / by hand (with their range), and the futures' sizes.
"""

import collections
import statistics
import sys

PLOVIS, HAND, REBOUND = 0, 1, 2

ns = collections.defaultdict(dict)  # (build, row, form) -> {round: ns}
size = {}  # (build, row, form) -> bytes
labels = {}
for line in open(sys.argv[1]):
    build, round_, row, form, _, time, _, _, future, method, via = line.rstrip("\n").split("\t")
    key = (build, int(row), int(form))
    ns[key][int(round_)] = float(time)
    size[key] = int(future)
    labels[int(row)] = (method, via)


def median(key):
    return statistics.median(ns[key].values())


def paired(a, b):
    ratios = [ns[a][r] / ns[b][r] for r in ns[a] if r in ns[b]]
    return "%.2f (%.2f–%.2f)" % (statistics.median(ratios), min(ratios), max(ratios))


print("| method | via | plovis before ns | plovis after ns | after / before | by hand ns "
      "| after / by hand | future B (before → after; by hand / rebound) |")
print("|---|---|---:|---:|---:|---:|---:|---:|")
for row in sorted(labels):
    method, via = labels[row]
    before, after = ("before", row, PLOVIS), ("after", row, PLOVIS)
    hand, rebound = ("after", row, HAND), ("after", row, REBOUND)
    print("| %s | %s | %.1f | %.1f | %s | %.1f | %s | %d → %d; %d / %d |" % (
        method, via, median(before), median(after), paired(after, before), median(hand),
        paired(after, hand), size[before], size[after], size[hand], size[rebound]))
