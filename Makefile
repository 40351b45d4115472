# Two entry points for a fresh Debian machine: `make run` and `make test`.
# Both install what is missing, then configure and build with CMake.

BUILD_DIR := build
ASAN_DIR := build-asan
FUZZ_DIR := build-fuzz
FUZZ_CORPUS := fuzz-corpus-run
FUZZ_SECONDS := 60
JOBS := $(shell nproc 2>/dev/null || echo 2)
SRC_DIR := $(abspath .)
CXX_FILES = $(shell find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

.PHONY: all deps configure build run test lint format test-asan fuzz-build fuzz-check fuzz bench package clean

all: build

deps:
	scripts/install-deps

# A build tree configured from another checkout cannot be reused: start it again.
fresh_tree = @if [ -f $(1)/CMakeCache.txt ] && \
	    ! grep -qx 'CMAKE_HOME_DIRECTORY:INTERNAL=$(SRC_DIR)' $(1)/CMakeCache.txt; then \
	    echo "removing $(1): configured from another source tree"; rm -rf $(1); fi

configure: deps
	$(call fresh_tree,$(BUILD_DIR))
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/quarantile

# The house rules, the normal suite, a bounded fuzz run, then the same suite under the
# sanitizers, so that the run closes on the test runner's own summary.
test: build
	$(MAKE) --no-print-directory lint
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-check test-asan

# The house rules: the formatter's layout, the licence line, and clang-tidy over src/.
lint: configure
	@echo "clang-format --dry-run --Werror: $(words $(CXX_FILES)) files"
	@clang-format --dry-run --Werror $(CXX_FILES)
	scripts/add-spdx --check
	scripts/tidy $(BUILD_DIR) $(JOBS)

format: deps
	clang-format -i $(CXX_FILES)

test-asan: deps
	$(call fresh_tree,$(ASAN_DIR))
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARANTILE_SANITIZE=ON -DQUARANTILE_BENCH=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS)

fuzz-build: deps
	$(call fresh_tree,$(FUZZ_DIR))
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	    -DQUARANTILE_FUZZ=ON -DQUARANTILE_TESTS=OFF -DQUARANTILE_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target quarantile_fuzz

# New inputs go to $(FUZZ_CORPUS); a crash or a broken invariant leaves its input in $(FUZZ_DIR).
FUZZ_RUN = mkdir -p $(FUZZ_CORPUS) && $(FUZZ_DIR)/fuzz/quarantile_fuzz -artifact_prefix=$(FUZZ_DIR)/ \
	    -timeout=10 -print_final_stats=1 $(FUZZ_CORPUS) fuzz/corpus

fuzz-check: fuzz-build
	$(FUZZ_RUN) -max_total_time=$(FUZZ_SECONDS)

fuzz: fuzz-build
	$(FUZZ_RUN)

bench: build
	./$(BUILD_DIR)/bench/quarantile_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

package: build
	cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(FUZZ_CORPUS)
