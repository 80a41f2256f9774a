#!/usr/bin/env python3
"""Reads gcc's coverage counts below a build directory and reports the lines no test ran.

  coverage.py BUILD ROOT            a table per area and the 40 files with most lines unrun
  coverage.py BUILD ROOT PREFIX...  each region of unrun lines in the files under PREFIX,
                                    with the function around it and the region's first lines

Counts of one source file compiled into several objects (headers, shared sources) add up.
Test sources, test helpers, benchmarks and fuzz targets are left out of the table."""
import collections
import concurrent.futures
import json
import os
import subprocess
import sys


def gcov_documents(gcda):
    run = subprocess.run(["gcov", "--json-format", "--stdout", os.path.basename(gcda)],
                         cwd=os.path.dirname(gcda), capture_output=True, text=True)
    decoder, text, at, documents = json.JSONDecoder(), run.stdout, 0, []
    while True:
        while at < len(text) and text[at].isspace():
            at += 1
        if at >= len(text):
            return documents
        document, at = decoder.raw_decode(text, at)
        documents.append(document)


def read_counts(build, root):
    gcdas = [os.path.join(d, f) for d, _, files in os.walk(build) for f in files if f.endswith(".gcda")]
    lines = collections.defaultdict(lambda: collections.defaultdict(int))
    functions = collections.defaultdict(dict)  # file -> (name, first line) -> [last line, calls]
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for documents in pool.map(gcov_documents, gcdas):
            for document in documents:
                cwd = document.get("current_working_directory", "")
                for f in document["files"]:
                    path = os.path.normpath(os.path.join(cwd, f["file"]))
                    if not path.startswith(root + "/") or path.startswith(build):
                        continue
                    name = path[len(root) + 1:]
                    for line in f["lines"]:
                        lines[name][line["line_number"]] += line["count"]
                    for fn in f.get("functions", []):
                        kept = functions[name].setdefault((fn["demangled_name"], fn["start_line"]), [fn["end_line"], 0])
                        kept[1] += fn["execution_count"]
    return lines, functions


def is_product(name):
    return not ("/tests/" in name or "/testing/" in name or name.endswith("_test.cpp")
                or name.startswith(("bench/", "fuzz/")))


def table(lines):
    per_area, per_file, run_total, all_total = {}, [], 0, 0
    for name, counts in lines.items():
        if not is_product(name):
            continue
        unrun = sum(1 for c in counts.values() if c == 0)
        per_file.append((unrun, len(counts), name))
        area = "/".join(name.split("/")[:2])
        a_unrun, a_total = per_area.get(area, (0, 0))
        per_area[area] = (a_unrun + unrun, a_total + len(counts))
        run_total += len(counts) - unrun
        all_total += len(counts)
    print(f"lines run: {run_total} of {all_total} ({100 * run_total / all_total:.1f} %)\n")
    print(f"{'area':36s} {'unrun':>6s} {'lines':>6s}    run")
    for area, (unrun, total) in sorted(per_area.items(), key=lambda a: -a[1][0]):
        print(f"{area:36s} {unrun:6d} {total:6d} {100 * (total - unrun) / total:5.1f} %")
    print(f"\n{'unrun':>6s} {'lines':>6s}    run  file")
    for unrun, total, name in sorted(per_file, reverse=True)[:40]:
        print(f"{unrun:6d} {total:6d} {100 * (total - unrun) / total:5.1f} %  {name}")


def regions(lines, functions, root, prefixes):
    for name in sorted(lines):
        if not name.startswith(tuple(prefixes)) or not is_product(name):
            continue
        counts = {int(k): v for k, v in lines[name].items()}
        unrun = sorted(n for n, c in counts.items() if c == 0)
        if not unrun:
            continue
        spans = []
        for n in unrun:  # lines with no code between two unrun lines join one region
            if spans and all(counts.get(m, 0) == 0 for m in range(spans[-1][1] + 1, n)):
                spans[-1][1] = n
            else:
                spans.append([n, n])
        with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
            source = f.read().split("\n")
        print(f"=== {name}: {len(unrun)} of {len(counts)} lines unrun")
        for first, last in spans:
            around = [(k, v) for k, v in functions.get(name, {}).items() if k[1] <= first <= v[0]]
            if around:
                (fn, start), (end, calls) = min(around, key=lambda a: a[1][0] - a[0][1])
                where = fn[:100] + (" [never called]" if calls == 0 else "")
            else:
                where = "?"
            print(f"--- {first}-{last} in {where}")
            for n in range(first, min(last, first + 12) + 1):
                print(f"  {n:5d}: {source[n - 1][:150]}")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    counted_lines, counted_functions = read_counts(build, root)
    if len(sys.argv) == 3:
        table(counted_lines)
    else:
        regions(counted_lines, counted_functions, root, sys.argv[3:])
