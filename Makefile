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
# The end-to-end and package tests mostly wait on displays, buses, daemons and Wine, each with its own, so
# more of them run at once than there are cores.
TEST_JOBS ?= 4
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
	icons-check leftovers-check fuzz fuzz-build bench bench-build windows windows-all linux linux-asan linux-arm64 \
	package format clean po phase-build-linux-asan phase-build-linux phase-build-windows phase-build-arm64 \
	phase-build-fuzz phase-checks phase-test-unit phase-test-e2e phase-test-windows phase-test-arm64 phase-test-fuzz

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
	ctest --preset linux -L e2e -j $(TEST_JOBS)

# The Debian package and the RPM, each in a scratch root; the installer's tests run with the Windows tests.
test-package: linux
	ctest --preset linux -L package -j $(TEST_JOBS)

# The arm64 program under qemu: its unit tests, and its Debian package's tests as for amd64.
test-arm64: linux-arm64
	ctest --preset linux-arm64 -j $(JOBS)

test-windows: windows-all
	ctest --preset windows -j $(TEST_JOBS)

windows-all: deps
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

# A smoke run of each fuzz program over its seeds, so that the fuzz build cannot break unseen.
test-fuzz: fuzz-build
	scripts/fuzz $(FUZZ_SMOKE_SECONDS)

# Every test; then, whether they passed or not, the check that none of them left a process running; then
# the table of the phases and their times (scripts/phase-table), so that one sees where the time goes.
export TAVELKO_PHASES := $(CURDIR)/build/phases-$(TAVELKO_TEST_RUN).tsv
PHASE := @scripts/phase
test:
	@echo "make test: run $$TAVELKO_TEST_RUN"
	@mkdir -p build; rm -f build/phases-*.tsv
	@status=0; $(MAKE) --no-print-directory test-all || status=$$?; \
	scripts/phase "leftovers check" scripts/check-leftovers || status=1; \
	scripts/phase-table "$$TAVELKO_PHASES"; \
	exit $$status

# The phases in two lanes, so that the builds, which keep the cores busy, run beside the tests, which mostly
# wait: the builds one after the other at a lower priority, the unit and Linux tests as soon as their build is
# done. The Wine and qemu tests, whose programs start slowly enough under a loaded machine to miss a scenario's
# timing (a start's wait for a held file), come after the last build. Each phase's output comes whole when it
# ends (--output-sync).
test-all:
	$(PHASE) "packages" scripts/install-deps
	@$(MAKE) --no-print-directory -j 2 --output-sync=target phase-test-fuzz

BUILD_NICELY := nice -n 10 $(MAKE) --no-print-directory
phase-build-linux-asan:
	$(PHASE) "build linux-asan" $(BUILD_NICELY) linux-asan
phase-build-linux: phase-build-linux-asan
	$(PHASE) "build linux, benchmarks" $(BUILD_NICELY) linux bench-build
phase-build-windows: phase-build-linux
	$(PHASE) "build windows" $(BUILD_NICELY) windows-all
phase-build-arm64: phase-build-windows
	$(PHASE) "build linux-arm64" $(BUILD_NICELY) linux-arm64
phase-build-fuzz: phase-build-arm64
	$(PHASE) "build fuzz" $(BUILD_NICELY) fuzz-build

phase-checks:
	$(PHASE) "format and icons check" $(MAKE) --no-print-directory format-check icons-check
phase-test-unit: phase-checks phase-build-linux-asan
	$(PHASE) "unit tests" ctest --preset linux-asan -L unit -j $(JOBS)
phase-test-e2e: phase-test-unit phase-build-linux
	$(PHASE) "Linux e2e tests" ctest --preset linux -L e2e -j $(TEST_JOBS)
	$(PHASE) "package tests" ctest --preset linux -L package -j $(TEST_JOBS)
phase-test-arm64: phase-test-e2e phase-build-fuzz
	$(PHASE) "arm64 tests (qemu)" ctest --preset linux-arm64 -j $(JOBS)
phase-test-windows: phase-test-arm64
	$(PHASE) "Windows tests (Wine)" ctest --preset windows -j $(TEST_JOBS)
phase-test-fuzz: phase-test-windows
	$(PHASE) "fuzz smoke runs" scripts/fuzz $(FUZZ_SMOKE_SECONDS)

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
