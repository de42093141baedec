# The two commands of the README: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run test deps configure build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

# Without a display there is nothing to build for: say so first.
run:
	@scripts/run.sh
	@$(MAKE) --no-print-directory build
	@scripts/run.sh $(BUILD)/app/velmora

test: build
	@scripts/test.sh $(BUILD)
