// set_parameter over parameter files of 1,000 to 1,000,000 records on the
// simulated PC: records per second, and the DOS reads and writes it makes
// per kilobyte of the file, which the 512-byte buffers fix at about two each.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "params/parameter_operations.h"
#include "platform/sim/machine.h"

namespace vorni {
namespace {

const char parameter_file[] = "C:\\SUITE\\_DAT\\STELMIDA.DAT";

// Records like the suite's: one in a hundred has the key being set.
std::string parameter_file_of(int64_t records) {
    std::string bytes;
    for (int64_t i = 0; i < records; ++i) {
        std::string key = i % 100 == 0 ? "ekdosi" : "param" + std::to_string(i);
        bytes += "\"" + key + "\",\"3.10\",\"setting number " + std::to_string(i) + "\"\r\n";
    }
    return bytes;
}

size_t calls_of(const sim::Trace& trace, const std::string& service) {
    size_t n = 0;
    for (const std::string& line : trace.lines()) n += line.rfind(service, 0) == 0;
    return n;
}

void set_parameter_records(benchmark::State& state) {
    const int64_t records = state.range(0);
    const std::string bytes = parameter_file_of(records);
    size_t reads = 0, writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<sim::Machine> machine;
        machine.emplace();
        machine->fs().add_drive('C');
        machine->fs().set_free_bytes('C', 2 * bytes.size()); // room for the copy
        machine->fs().make_directory("C:\\SUITE\\_TMP");
        machine->fs().write_file(parameter_file, bytes);
        state.ResumeTiming();

        sim::RunResult result = machine->run_function([] {
            set_parameter(text("C:\\SUITE\\_DAT\\"), text("C:\\SUITE\\_TMP\\"), text("ekdosi"),
                          text("4.00"));
        });

        state.PauseTiming();
        if (result.exit_code != -1) {
            state.SkipWithError("set_parameter stopped");
            break;
        }
        reads = calls_of(machine->trace(), "21h/3Fh");
        writes = calls_of(machine->trace(), "21h/40h");
        machine.reset();
        state.ResumeTiming();
    }
    const double kilobytes = double(bytes.size()) / 1024.0;
    state.SetComplexityN(records);
    state.counters["records_per_second"] =
        benchmark::Counter(double(records), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["dos_reads_per_KB"] = double(reads) / kilobytes;
    state.counters["dos_writes_per_KB"] = double(writes) / kilobytes;
}

BENCHMARK(set_parameter_records)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
} // namespace vorni

BENCHMARK_MAIN();
