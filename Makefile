# The everyday entry points. `make demo` and `make test` work on a fresh
# Debian 12 machine: each installs what is missing, builds and runs.

BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
TIDY_BUILD ?= build-tidy
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps build demo test test-sanitize test-thread test-slurm install fuzz bench format \
  format-check tidy lint clean

all: build

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	./$(BUILD)/subburn demo out/demo.mp4

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# subburn into PREFIX/bin, the plug-in into PREFIX/lib/subburn and the demo's
# data into PREFIX/share/subburn; DESTDIR stages the tree for packaging.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSUBBURN_SANITIZE=ON -DSUBBURN_BENCH=OFF \
	  $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer over what runs plug-in instances: the plug-in suites,
# among them the instances on several threads, and the frei0r effect's
# instances on several threads of a C host.
THREAD_TESTS = '^(PluginThreads|PluginTest|PluginDeathTest|AllocationFailure|Frei0rThreads)\.'
test-thread: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUBBURN_THREAD_SANITIZE=ON \
	  -DSUBBURN_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_plugin test_hook frei0r_threads_host \
	  subburn_frei0r_effect
	cd $(TSAN_BUILD) && ctest --output-on-failure -j $(JOBS) -R $(THREAD_TESTS)

# The Slurm recipe of docs/batch.md on a one-node cluster started for it
# (slurmctld, slurmd and munged on localhost, their state in a temporary
# folder); needs root. Apart from `make test`, which stays quick.
test-slurm: build
	bash scripts/install-deps --slurm
	bash tests/slurm/job_array_test.sh $(BUILD) .

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSUBBURN_FUZZ=ON -DSUBBURN_BENCH=OFF -DSUBBURN_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	bash scripts/install-deps --bench
	bash bench/run-all $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails on a file that `make format` would change, and shows the change;
# and on an include in src/ that climbs with "..".
format-check:
	bash scripts/install-deps --lint
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')
	bash scripts/check-includes

# The checks of .clang-tidy over src/, with clang's view of a build that is
# only configured (the layers' include roots are made then).
tidy: deps
	bash scripts/install-deps --lint
	CC=clang CXX=clang++ cmake -S . -B $(TIDY_BUILD) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
	  -DSUBBURN_TESTS=OFF -DSUBBURN_BENCH=OFF > /dev/null
	run-clang-tidy -p $(TIDY_BUILD) -j $(JOBS) -quiet "$(CURDIR)/src/"

lint: format-check tidy

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(TIDY_BUILD) out
