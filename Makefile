# The two commands of the README: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The same sources with the address and undefined-behaviour sanitizers, and the
# fuzzers, built by clang.
ASAN_BUILD ?= build-asan
# The tests that send work to a thread of its own (the cancel request to a
# server, the ODBC driver calls), built with the thread sanitizer. (tst_serverrun restarts the
# server through a child process, which the sanitizer's fork handling does
# not survive beside a running thread; those here send every kind of stop.)
TSAN_BUILD ?= build-tsan
TSAN_TESTS = tst_pgstop tst_pgstopsweep tst_pgpooled tst_serverlongwork tst_odbcstop tst_odbcstopsweep tst_threadfailure tst_mariastop tst_mariastopsweep tst_marianet tst_odbcsilent

.PHONY: run test deps configure build sanitized threads package

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DVELMORA_BUILD_BENCH=ON $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

# Without a display there is nothing to build for: say so first. Only the
# program and what it links are built; `make test` builds the rest.
run:
	@scripts/run.sh
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) --target velmora
	@scripts/run.sh $(BUILD)/app/velmora

sanitized: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DVELMORA_BUILD_FUZZ=ON -DVELMORA_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD)

threads: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVELMORA_TSAN=ON >/dev/null
	@cmake --build $(TSAN_BUILD) --target $(TSAN_TESTS)

# The Debian package of the build, in $(BUILD)/.
package: build
	@cmake --build $(BUILD) --target package

test: build sanitized threads
	@scripts/test.sh $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) "$(TSAN_TESTS)"
