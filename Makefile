# The two commands: `make demo` and `make check`. Both install the Debian
# packages they lack when run as root, and print the apt-get line otherwise.
.PHONY: all packages host dos fuzz-build check demo bench fuzz mutants format clean

JOBS ?= $(shell nproc)

all: host dos

packages:
	@sh tools/ensure-packages.sh
	@sh tools/ensure-npm.sh

host: packages
	cmake --preset host >/dev/null
	cmake --build --preset host -j $(JOBS)

dos: packages
	cmake --preset dos >/dev/null
	cmake --build --preset dos -j $(JOBS)

fuzz-build: packages
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

# The console runs send keys and take pictures on a timed screen: they run on
# their own, after everything else.
check: host dos fuzz-build
	ctest --preset host -LE console -j $(JOBS)
	ctest --test-dir build/dos --output-on-failure -j $(JOBS)
	ctest --preset fuzz -L fuzz -j 4
	ctest --preset host -L console

demo: host dos
	sh tools/demo.sh

# Figures, not tests, in one table (tools/bench.sh): EXE size, the memory the
# program leaves to the command interpreter and to the main program,
# set_parameter's throughput, the rewrite of a 1 MB parameter file.
bench: host dos
	sh tools/bench.sh

# The six fuzzers whose inputs need no host calls side by side for five
# minutes (the in-memory trees' fuzzer in twelve processes), then the trees'
# fuzzer on the kernel in twelve for seven and a half, which its host calls
# need for ten million inputs (the figures are in docs/testing.md). A
# crash leaves its input in build/fuzz/fuzz/corpus/ and becomes a behaviour
# test in tests/unit/.
fuzz: fuzz-build
	VORNI_FUZZ_SECONDS=300 VORNI_FUZZ_FORK=1 ctest --preset fuzz -L fuzz -LE host_calls -j 6
	VORNI_FUZZ_SECONDS=450 VORNI_FUZZ_FORK=1 ctest --preset fuzz -L host_calls

# Deliberate wrong changes to the program, each built and tested in a copy
# of the tree (build/mutants/), and the suites that catch each: a table, and
# a failure when a change goes past the suite that must catch it.
mutants: packages
	python3 tools/mutants.py --jobs $(JOBS)

# The C++ as .clang-format says, the Python as black does (pyproject.toml).
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
	black --quiet .

clean:
	rm -rf build
