#!/bin/sh
# Runs one fuzzer for VORNI_FUZZ_SECONDS (default 3) on its corpus, which
# grows in CORPUS_DIR, starting from the seeds; a crash leaves its input
# beside the corpus as crash-*.
# usage: run_fuzzer.sh FUZZER CORPUS_DIR SEED_DIR
set -eu
fuzzer=$1 corpus=$2 seeds=$3
mkdir -p "$corpus"
exec "$fuzzer" -max_total_time="${VORNI_FUZZ_SECONDS:-3}" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$corpus/../" "$corpus" "$seeds"
