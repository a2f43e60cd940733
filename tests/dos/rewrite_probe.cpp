// REWRITE.EXE: the program's own start-up, the locations from "path.dat",
// then set_parameter alone, as the upgrade calls it (the version "4.00" for
// every "ekdosi"), between two readings of the time-stamp counter, then the
// release that the hand-off uses and exit code 0. It appends to the file
// PROBE_LOG names (default \REWRITE.TXT) the two readings (probe_log.h):
//   rewrite tsc_start=HEX tsc_end=HEX
// Linked with the program's logic but for upgrade_run, which it gives itself.
#include <cstdint>

#include "core/text.h"
#include "params/parameter_operations.h"
#include "platform/process.h"
#include "runtime/close_down.h"
#include "tests/dos/probe_log.h"
#include "upgrade/locations.h"
#include "upgrade/upgrade_run.h"

namespace vorni {

void upgrade_run() {
    const Locations where = read_locations();
    const Text key = text("ekdosi");
    const Text value = text("4.00");
    const uint64_t start = probe::time_stamp();
    set_parameter(where.dat_dir, where.tmp_dir, key, value);
    const uint64_t end = probe::time_stamp();
    release_all();
    probe::Log log(probe::log_name("\\REWRITE.TXT"));
    log.text("rewrite tsc_start=");
    log.hex_quadword(start);
    log.text(" tsc_end=");
    log.hex_quadword(end);
    log.line_end();
    dos_end_process(0);
}

} // namespace vorni
