# Two entry points for a fresh Debian machine: `make run` and `make test`.
# Both install what is missing, then configure and build with CMake.

BUILD_DIR := build
JOBS := $(shell nproc 2>/dev/null || echo 2)
SRC_DIR := $(abspath .)

.PHONY: all deps configure build run test package clean

all: build

deps:
	scripts/install-deps

# A build tree configured from another checkout cannot be reused: start it again.
configure: deps
	@if [ -f $(BUILD_DIR)/CMakeCache.txt ] && \
	    ! grep -qx 'CMAKE_HOME_DIRECTORY:INTERNAL=$(SRC_DIR)' $(BUILD_DIR)/CMakeCache.txt; then \
	    echo "removing $(BUILD_DIR): configured from another source tree"; rm -rf $(BUILD_DIR); fi
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/quarantile

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

package: build
	cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR)
