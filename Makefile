# The two commands of a fresh machine: `make run` and `make test`. Both install what is missing.
BUILD_DIR ?= build
CMAKE_FLAGS ?=

.PHONY: all deps build run test unit-test bench clean

all: build

deps:
	@./scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR)

run: build
	@./scripts/run-app $(BUILD_DIR)

test: build
	@./scripts/run-tests $(BUILD_DIR)

bench: build
	@./scripts/run-bench $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) web/dist
