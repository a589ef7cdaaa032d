# The two set-up commands: `make run` starts Kestro on the example package,
# `make test` builds the sanitized test configuration and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test test-release-build bench bench-build fuzz package clean

all: build

# Each target installs the Debian packages it needs when they are missing: `make build` only
# what the program needs, `make test` the test tools besides (lists in scripts/install-deps.sh).
deps:
	@sh scripts/install-deps.sh build

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j $(JOBS)

run: build
	cd examples && ../build/kestro

# The release build is tested too, where the sanitizers cannot run (a memory limit).
test: build
	@sh scripts/install-deps.sh test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKESTRO_SANITIZE=ON -DKESTRO_TESTS=ON \
	  -DKESTRO_RELEASE_BINARY=$(CURDIR)/build/kestro
	cmake --build build-test -j $(JOBS)
	ctest --test-dir build-test --output-on-failure -j $(JOBS)

# The tests built in the release configuration too (without running them), as CI does: the
# optimiser's warnings differ from the test build's.
test-release-build: deps
	@sh scripts/install-deps.sh test
	cmake -S . -B build-release-tests -DCMAKE_BUILD_TYPE=Release -DKESTRO_TESTS=ON
	cmake --build build-release-tests -j $(JOBS)

# Measures start-up, bytes sent, key latency, idle cost, directory search and memory.
bench: deps
	JOBS=$(JOBS) sh bench/run.sh

# Builds the benchmarks without running them, as CI does: the build that `make bench` runs.
bench-build: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKESTRO_BENCH=ON
	cmake --build build-bench -j $(JOBS)

# Runs every fuzz target for FUZZ_SECONDS each (a minute by default).
FUZZ_SECONDS ?= 60
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) sh fuzz/run.sh

# Builds the Debian package build/kestro_<version>_<arch>.deb and says where it is.
package: build
	@sh scripts/install-deps.sh package
	cd build && cpack
	@echo "Package: $(CURDIR)/build/$$(cd build && ls -t kestro_*.deb | head -n 1)"

clean:
	rm -rf build build-test build-release-tests build-bench build-fuzz
