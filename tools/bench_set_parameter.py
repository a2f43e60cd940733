#!/usr/bin/env python3
"""Table rows of set_parameter's throughput on the simulated PC (the Google
Benchmark bench/set_parameter_bench.cpp) at 1,000, 10,000 and 100,000
records, each against the rate at 1,000 records: a ratio near 1 is a rewrite
whose cost per record does not grow with the file. Prints table rows:
figure | value | against | ratio.

Usage: bench_set_parameter.py VORNI_BENCH"""
import json
import subprocess
import sys

out = subprocess.run(
    [sys.argv[1], "--benchmark_format=json"], check=True, capture_output=True, text=True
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
