#!/usr/bin/env python3
"""Table rows of set_parameter's throughput on the simulated PC (the Google
Benchmark bench/set_parameter_bench.cpp) at 1,000, 10,000, 100,000 and
1,000,000 records, each against the rate at 1,000 records: a ratio near 1
is a rewrite whose cost per record does not grow with the file; a last row
gives the slowest rate against the fastest, which a linear rewrite keeps
within 15 %. Prints table rows: figure | value | against | ratio.

Usage: bench_set_parameter.py VORNI_BENCH"""
import json
import os
import subprocess
import sys

# The host's allocator keeps what it gets: by default it hands every block
# of a large file's bytes back to the kernel at the end of each run, and the
# next run pays a page fault for each of its pages again, a cost of the host
# that grows with the file rather than of the rewrite.
keep_memory = "glibc.malloc.mmap_threshold=4294967295:glibc.malloc.trim_threshold=4294967295"
out = subprocess.run(
    [sys.argv[1], "--benchmark_format=json"],
    check=True,
    capture_output=True,
    text=True,
    env={**os.environ, "GLIBC_TUNABLES": keep_memory},
).stdout
runs = [b for b in json.loads(out)["benchmarks"] if "records_per_second" in b]
base = runs[0]["records_per_second"]
for run in runs:
    records = int(run["name"].split("/")[-1])
    rate = run["records_per_second"]
    print(
        f"| set_parameter, {records:,} records, simulated PC | {rate:,.0f} records/s "
        f"({run['dos_reads_per_KB']:.1f} reads, {run['dos_writes_per_KB']:.1f} writes per KB) "
        f"| the rate at {runs[0]['name'].split('/')[-1]} records | {rate / base:.2f} |"
    )
rates = [run["records_per_second"] for run in runs]
print(
    f"| set_parameter, the slowest rate of the {len(rates)} sizes, simulated PC "
    f"| {min(rates):,.0f} records/s | the fastest: {max(rates):,.0f} records/s "
    f"(linear: within 15 %) | {min(rates) / max(rates):.2f} |"
)
