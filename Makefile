# The commands the README gives. Each one installs what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# `make test SANITIZE=address,undefined` (any comma list of sanitizers) builds and tests in a
# folder of its own, so a sanitized object never mixes with the normal build.
SANITIZE ?=
ifneq ($(strip $(SANITIZE)),)
SANITIZE_BUILD ?= build-sanitize
BUILD_DIR := $(SANITIZE_BUILD)
override CMAKE_FLAGS += -DQUILLON_SANITIZE=$(strip $(SANITIZE))
endif

.PHONY: deps configure build run test test-long bench screenshots install package format format-check clean

# The benchmarks run on an optimised build against one generated school, made once.
BENCH_BUILD ?= $(BUILD_DIR)/release
BENCH_STUDENTS ?= 50000
BENCH_SCHOOL ?= $(BUILD_DIR)/school-$(BENCH_STUDENTS)
BENCHES = bench_data bench_start bench_screens bench_history bench_export bench_server bench_import
BENCH_ENV = XDG_CONFIG_HOME=$(abspath $(BUILD_DIR))/bench-config QT_QPA_PLATFORM=offscreen \
	QUILLON_BENCH_SCHOOL=$(abspath $(BENCH_SCHOOL))

deps:
	@./scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Running needs the program alone; its build speaks only when it fails.
run: configure
	@echo "Building quillon in $(BUILD_DIR)..."
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quillon -- --no-print-directory \
		>$(BUILD_DIR)/run-build.log 2>&1 || (cat $(BUILD_DIR)/run-build.log; exit 1)
	@$(BUILD_DIR)/src/app/quillon

# The suite leaves out the tests labelled "long": the same faults, tried many more times.
test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -LE long

# The long run: the kills, the races and the injected faults, each many times over.
test-long: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L long

bench: deps
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUILLON_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target quillon quillon-admin start_probe $(BENCHES)
	@test -f $(BENCH_SCHOOL)/Data/Status.db || (echo bench-password | $(BENCH_ENV) \
		$(BENCH_BUILD)/src/app/quillon-admin generate --students $(BENCH_STUDENTS) \
		--data-dir $(BENCH_SCHOOL) --user bench --password-stdin)
	@for b in $(BENCHES); do \
		$(BENCH_ENV) $(BENCH_BUILD)/bench/$$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
			--benchmark_min_time=0.2 || exit 1; done

screenshots: build
	@$(BUILD_DIR)/tools/screenshots/quillon-screenshots docs/screenshots

# `make install PREFIX=/opt/quillon` (by default /usr/local); DESTDIR works as usual.
PREFIX ?= /usr/local
install: build
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The .deb, in the build folder: an optimised build of its own, stripped.
PACKAGE_BUILD ?= $(BUILD_DIR)/package
package: deps
	@cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target quillon quillon-admin quillon_icons quillon_manpage
	@cd $(PACKAGE_BUILD) && cpack -G DEB -B $(abspath $(BUILD_DIR))
	@ls $(BUILD_DIR)/quillon_*.deb

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails, naming the places, when a file differs from what `make format` makes of it.
format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	@rm -rf $(BUILD_DIR)
