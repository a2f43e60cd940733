#!/bin/sh
# Runs one fuzzer for VORNI_FUZZ_SECONDS (default 3) on its corpus, which
# grows in CORPUS_DIR, starting from the seeds; inputs are at most MAX_LEN
# bytes, and the mutations use the bytes of DICT when there is one. A crash
# leaves its input beside the corpus as crash-*. With VORNI_FUZZ_FORK set
# (make fuzz), a fuzzer bound by its host calls runs in WORKERS processes
# that share the corpus (libFuzzer's fork mode); one process otherwise.
# usage: run_fuzzer.sh FUZZER CORPUS_DIR SEED_DIR MAX_LEN WORKERS [DICT]
#
# Every input that fails ends its run through the process end, an unwound
# exception, at which ASan's use-after-return check sweeps its fake stacks;
# that check is off, and the quarantine of freed memory is kept small enough
# to stay in the cache: each input allocates only a few kilobytes.
# Each fuzzer's corpus is its own: libFuzzer does not reread it for what
# other processes added.
set -eu
fuzzer=$1 corpus=$2 seeds=$3 max_len=$4 workers=$5 dict=${6:-}
fork=
[ -n "${VORNI_FUZZ_FORK:-}" ] && [ "$workers" -gt 1 ] && fork=-fork=$workers
mkdir -p "$corpus"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=0:quarantine_size_mb=16}"
exec "$fuzzer" -max_total_time="${VORNI_FUZZ_SECONDS:-3}" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$max_len" ${dict:+-dict="$dict"} -print_final_stats=1 -reload=0 $fork -artifact_prefix="$corpus/../" "$corpus" "$seeds"
