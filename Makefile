# The two commands of the README, and a few more for developers.
#   make run    build the Linux program alone and start it (see scripts/run)
#   make test   build everything and run every test, then check that no test left a process behind
#   make fuzz   run the libFuzzer targets for a bounded time
#   make bench  build the benchmark programs and print their figures
#   make windows  build build/windows/Tavelko.exe alone
#   make package  build the Debian packages (amd64, arm64), the RPM and the Windows installer into build/packages/
#   make po     make po/tavelko.pot from the sources again and merge it into every po/*.po

SHELL := /bin/bash
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# make test's smoke run of each fuzz program.
FUZZ_SMOKE_SECONDS ?= 5
# Paths below the work tree reach the compiler cache as relative ones, so that clones share its entries.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true
# The id of this run. Everything a test starts inherits it in its environment, down to the services a
# private bus starts and a Wine session's programs, so that scripts/check-leftovers finds what a test left
# behind and nothing else; one given from outside is kept.
ifndef TAVELKO_TEST_RUN
TAVELKO_TEST_RUN := $(shell cat /proc/sys/kernel/random/uuid)
endif
export TAVELKO_TEST_RUN

.PHONY: all deps run test test-all test-unit test-e2e test-package test-windows test-arm64 test-fuzz format-check \
	icons-check leftovers-check fuzz fuzz-build bench bench-build windows linux linux-asan linux-arm64 package format \
	clean po

all: linux

deps:
	@scripts/install-deps

linux: deps
	cmake --preset linux >/dev/null
	cmake --build --preset linux -j $(JOBS)

linux-asan: deps
	cmake --preset linux-asan >/dev/null
	cmake --build --preset linux-asan -j $(JOBS)

# The Linux program for arm64 with its unit tests, cross-built; make package and make test share the tree.
linux-arm64: deps
	cmake --preset linux-arm64 >/dev/null
	cmake --build --preset linux-arm64 -j $(JOBS)

windows: deps
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS) --target tavelko

run: deps
	cmake --preset linux >/dev/null
	cmake --build --preset linux -j $(JOBS) --target tavelko
	scripts/run

# What users install: the Debian package and the RPM (CPack, from one build), the Debian package for arm64
# and the per-user installer of Tavelko.exe (NSIS).
package: deps
	cmake --preset linux >/dev/null
	cmake --build --preset linux -j $(JOBS) --target tavelko debian_docs
	rm -rf build/packages
	cpack --config build/linux/CPackConfig.cmake -G "DEB;RPM" -B build/packages
	cmake --preset linux-arm64 >/dev/null
	cmake --build --preset linux-arm64 -j $(JOBS) --target tavelko debian_docs
	cpack --config build/linux-arm64/CPackConfig.cmake -G DEB -B build/packages
	rm -rf build/packages/_CPack_Packages
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS) --target installer
	cp build/windows/packages/* build/packages/
	@ls -l build/packages

po: deps
	scripts/update-po

format-check: deps
	scripts/check-format

# The icon files are what scripts/make-icons draws.
icons-check:
	scripts/check-icons

# Unit tests run under AddressSanitizer and UndefinedBehaviorSanitizer; the end-to-end tests drive the
# optimised program on a virtual display.
test-unit: linux-asan
	ctest --preset linux-asan -L unit -j $(JOBS)

test-e2e: linux
	ctest --preset linux -L e2e

# The Debian package and the RPM, each in a scratch root; the installer's tests run with the Windows tests.
test-package: linux
	ctest --preset linux -L package

# The arm64 program under qemu: its unit tests, and its Debian package's tests as for amd64.
test-arm64: linux-arm64
	ctest --preset linux-arm64 -j $(JOBS)

test-windows: windows
	cmake --build --preset windows -j $(JOBS)
	ctest --preset windows -j $(JOBS)

# A smoke run of each fuzz program over its seeds, so that the fuzz build cannot break unseen.
test-fuzz: fuzz-build
	scripts/fuzz $(FUZZ_SMOKE_SECONDS)

# Every test; then, whether they passed or not, the check that none of them left a process running.
test:
	@echo "make test: run $$TAVELKO_TEST_RUN"
	@status=0; $(MAKE) --no-print-directory test-all || status=$$?; \
	scripts/check-leftovers || status=1; \
	exit $$status

test-all: format-check icons-check test-unit test-e2e test-package test-arm64 test-windows test-fuzz bench-build

# The processes of a run (TAVELKO_TEST_RUN=id) still there: named, ended, and the check fails.
leftovers-check:
	scripts/check-leftovers

# The fuzz build makes the fuzz programs and what they link, nothing else (CMakePresets.json).
fuzz-build: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	scripts/fuzz $(FUZZ_SECONDS)

# make test builds the benchmarks too, and runs none of them.
bench-build: deps
	cmake --preset linux >/dev/null
	cmake --build --preset linux -j $(JOBS) --target benchmarks

bench: bench-build
	scripts/bench

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
