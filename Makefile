# The two commands of the README, and a few more for developers.
#   make run    build the Linux program alone and start it (see scripts/run)
#   make test   build everything and run every test
#   make fuzz   run the libFuzzer targets for a bounded time
#   make bench  build the benchmark programs and print their figures
#   make windows  build build/windows/Tavelko.exe alone
#   make package  build the Debian package and the Windows installer into build/packages/
#   make po     make po/tavelko.pot from the sources again and merge it into every po/*.po

SHELL := /bin/bash
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# Paths below the work tree reach the compiler cache as relative ones, so that clones share its entries.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true

.PHONY: all deps run test test-unit test-e2e test-package test-windows format-check icons-check fuzz bench windows linux \
	linux-asan package format clean po

all: linux

deps:
	@scripts/install-deps

linux: deps
	cmake --preset linux >/dev/null
	cmake --build --preset linux -j $(JOBS)

linux-asan: deps
	cmake --preset linux-asan >/dev/null
	cmake --build --preset linux-asan -j $(JOBS)

windows: deps
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS) --target tavelko

run: deps
	cmake --preset linux >/dev/null
	cmake --build --preset linux -j $(JOBS) --target tavelko
	scripts/run

# What users install: the Debian package (CPack) and the per-user installer of Tavelko.exe (NSIS).
package: deps
	cmake --preset linux >/dev/null
	cmake --build --preset linux -j $(JOBS) --target tavelko debian_docs
	rm -rf build/packages
	cpack --config build/linux/CPackConfig.cmake -G DEB -B build/packages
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

# The Debian package, unpacked into a scratch root; the installer's tests run with the Windows tests.
test-package: linux
	ctest --preset linux -L package

test-windows: windows
	cmake --build --preset windows -j $(JOBS)
	ctest --preset windows -j $(JOBS)

test: format-check icons-check test-unit test-e2e test-package test-windows

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/fuzz $(FUZZ_SECONDS)

bench: deps
	cmake --preset linux >/dev/null
	cmake --build --preset linux -j $(JOBS) --target benchmarks
	scripts/bench

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
