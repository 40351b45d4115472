# SPDX-License-Identifier: MIT
# Entry points for a fresh Debian machine: `make run`, `make test`, `make package`
# and `make dist`. Each installs only what it needs, then configures and builds with CMake.

BUILD_DIR := build
ASAN_DIR := build-asan
FUZZ_DIR := build-fuzz
PACKAGE_DIR := build-package
FUZZ_CORPUS := fuzz-corpus-run
FUZZ_SCALE_CORPUS := fuzz-scale-corpus-run
FUZZ_SECONDS := 60
FUZZ_SCALE_SECONDS := 30
JOBS := $(shell nproc 2>/dev/null || echo 2)
SRC_DIR := $(abspath .)
VERSION := $(shell sed -n 's/^project.quarantile VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DIST := quarantile-$(VERSION).tar.gz
CXX_FILES = $(shell find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

.PHONY: all deps configure build configure-game run test test-sdl test-archs test-debian13 test-autopkgtest lint format test-asan fuzz-build fuzz-check fuzz \
	bench bench-sdl package dist clean

all: build

deps:
	scripts/install-deps test

# A build tree configured from another checkout cannot be reused: start it again.
fresh_tree = @if [ -f $(1)/CMakeCache.txt ] && \
	    ! grep -qx 'CMAKE_HOME_DIRECTORY:INTERNAL=$(SRC_DIR)' $(1)/CMakeCache.txt; then \
	    echo "removing $(1): configured from another source tree"; rm -rf $(1); fi

# The project's own test builds fail on any warning of the compiler's.
WARNINGS_FAIL := -DCMAKE_COMPILE_WARNING_AS_ERROR=ON

configure: deps
	$(call fresh_tree,$(BUILD_DIR))
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DQUARANTILE_TESTS=ON -DQUARANTILE_BENCH=ON $(WARNINGS_FAIL)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Playing needs only the game: a new tree leaves the tests and benchmarks out,
# a tree that `make test` configured keeps them, and either way only the game is built.
configure-game:
	scripts/install-deps run
	$(call fresh_tree,$(BUILD_DIR))
	@[ -f $(BUILD_DIR)/CMakeCache.txt ] || cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	    -DQUARANTILE_TESTS=OFF -DQUARANTILE_BENCH=OFF

run: configure-game
	cmake --build $(BUILD_DIR) -j $(JOBS) --target quarantile
	./$(BUILD_DIR)/quarantile

# The house rules, the normal suite, a bounded fuzz run, then the same suite under the
# sanitizers, so that the run closes on the test runner's own summary.
test: build
	$(MAKE) --no-print-directory lint
	scripts/run-suite $(BUILD_DIR) $(JOBS)
	$(MAKE) --no-print-directory fuzz-check test-asan

# The Release suite, less the package tests, again on each SDL that other distributions ship
# (SDL 2.32, and sdl2-compat over SDL 3), built once from Debian 13's source packages into the
# user's cache, and on each SDL release built there from SDL's own source
# (scripts/build-sdl-variants --from).
# TEST_SDL_SYSTEM=0 leaves out the system's SDL, whose suite `make test` has just run.
TEST_SDL_SYSTEM := 1
test-sdl: build
	SYSTEM_SDL=$(TEST_SDL_SYSTEM) scripts/test-sdl $(BUILD_DIR) $(JOBS)

# The Debian package built from its source package, its unit suite in dh_auto_test, then installed
# and started, on each architecture Debian releases for (ARCHS, all of them by default), each in a
# bookworm root of its own made once into the user's cache, the foreign ones under qemu-user.
# As root: it mounts, chroots and registers interpreters with binfmt_misc.
ARCHS :=
test-archs:
	JOBS=$(JOBS) scripts/test-archs $(ARCHS)

# The package's autopkgtest (debian/tests) on Debian 12 and 13, in the roots of test-archs and
# test-debian13. As root.
test-autopkgtest:
	JOBS=$(JOBS) scripts/test-autopkgtest

# `make test` again on Debian 13, on a clean clone of the committed HEAD in a root of its own,
# made once into the user's cache. As root: it mounts and chroots.
test-debian13:
	scripts/test-debian13 $(JOBS)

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
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARANTILE_SANITIZE=ON -DQUARANTILE_BENCH=OFF \
	    $(WARNINGS_FAIL)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	scripts/run-suite $(ASAN_DIR) $(JOBS)

fuzz-build: deps
	$(call fresh_tree,$(FUZZ_DIR))
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	    -DQUARANTILE_FUZZ=ON -DQUARANTILE_TESTS=OFF -DQUARANTILE_BENCH=OFF $(WARNINGS_FAIL)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target quarantile_fuzz quarantile_fuzz_scale

# Two targets: play, and the parsers of the desktop's scale sources (fuzz/scale_corpus holds real
# XSETTINGS properties in both byte orders, Xft.dpi and GDK_SCALE). New inputs go to
# $(FUZZ_CORPUS) and $(FUZZ_SCALE_CORPUS); a crash or a broken invariant leaves its input in $(FUZZ_DIR).
FUZZ_RUN = mkdir -p $(FUZZ_CORPUS) && $(FUZZ_DIR)/fuzz/quarantile_fuzz -artifact_prefix=$(FUZZ_DIR)/ \
	    -timeout=10 -print_final_stats=1 $(FUZZ_CORPUS) fuzz/corpus
FUZZ_SCALE_RUN = mkdir -p $(FUZZ_SCALE_CORPUS) && $(FUZZ_DIR)/fuzz/quarantile_fuzz_scale \
	    -artifact_prefix=$(FUZZ_DIR)/scale- -timeout=10 -print_final_stats=1 $(FUZZ_SCALE_CORPUS) fuzz/scale_corpus

fuzz-check: fuzz-build
	$(FUZZ_RUN) -max_total_time=$(FUZZ_SECONDS)
	$(FUZZ_SCALE_RUN) -max_total_time=$(FUZZ_SCALE_SECONDS)

# Both side by side until stopped; either one's finding fails the run.
fuzz: fuzz-build
	$(FUZZ_SCALE_RUN) & scale=$$!; $(FUZZ_RUN); play=$$?; wait $$scale && [ $$play -eq 0 ]

bench: build
	./$(BUILD_DIR)/bench/quarantile_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

# The whole frames again on each SDL variant, as ratios to the system's SDL: BENCH_ROUNDS
# turns of three repetitions each, pinned to BENCH_CPU if it is set.
BENCH_ROUNDS := 3
BENCH_CPU :=
bench-sdl: build
	scripts/bench-sdl $(BUILD_DIR) $(BENCH_ROUNDS) $(BENCH_CPU)

# The Debian source package of the release tarball and the debian/ folder, built with
# dpkg-source, and its binary packages, built from it with dpkg-buildpackage (the unit suite
# included) into PACKAGE_DIR. A git checkout packs its committed HEAD; a tree without history
# (a source package unpacked with dpkg-source -x) needs its tarball named, DIST=PATH, and
# gives its own debian/ folder.
package:
	scripts/install-deps package
	@if [ -e .git ]; then $(MAKE) --no-print-directory dist && mkdir -p $(PACKAGE_DIR) && \
	    git archive --format=tar --prefix=debian/ -o $(PACKAGE_DIR)/debian.tar HEAD:debian; \
	elif [ ! -f $(DIST) ]; then echo "package: no git history here: name the release tarball, DIST=..." >&2; exit 1; fi
	scripts/build-package $(DIST) $(if $(wildcard .git),$(PACKAGE_DIR)/debian.tar,debian) $(PACKAGE_DIR) $(JOBS)

# The committed tree as a source tarball; git gives every member the commit's
# time and gzip -n leaves the name and time out of its header.
dist:
	@git diff-index --quiet HEAD -- || echo "dist: uncommitted changes are not in $(DIST)" >&2
	git -c tar.tar.gz.command='gzip -9 -n' archive --format=tar.gz --prefix=quarantile-$(VERSION)/ \
	    -o $(DIST) HEAD

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(PACKAGE_DIR) $(FUZZ_CORPUS) $(FUZZ_SCALE_CORPUS) $(DIST)
