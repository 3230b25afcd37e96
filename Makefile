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

.PHONY: deps configure build run test test-long fuzz bench screenshots install package format format-check clean

# The benchmarks run on an optimised build against one generated school, made once.
BENCH_BUILD ?= $(BUILD_DIR)/release
BENCH_STUDENTS ?= 50000
BENCH_SCHOOL ?= $(BUILD_DIR)/school-$(BENCH_STUDENTS)
BENCHES = bench_data bench_start bench_screens bench_history bench_export bench_server bench_import bench_entry bench_reports bench_find \
	bench_cards bench_backup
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

# The long run: the kills, the races and the injected faults, each many times over; then every
# fuzz target for a few seconds.
FUZZ_SHORT_SECONDS ?= 5
test-long: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L long
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SHORT_SECONDS)

# Fuzzing: each libFuzzer target of tests/fuzz runs FUZZ_SECONDS under the address and
# undefined-behaviour sanitizers, built by clang in a folder of its own. Its corpus grows in
# $(FUZZ_BUILD)/corpus from the seeds in tests/fuzz/seeds; an input that breaks a target is
# kept in $(FUZZ_BUILD)/crashes, its report shown, and the run fails. The entry boxes' target
# is not searched for leaks after every input: Qt's font and layout caches grow with every new
# character, and the search would take nine tenths of its time.
FUZZ_BUILD ?= $(BUILD_DIR)/fuzz
FUZZ_SECONDS ?= 60
FUZZERS = fuzz_dates fuzz_statements fuzz_passwords fuzz_connection fuzz_entry fuzz_csv fuzz_xlsx \
	fuzz_import fuzz_backup
FUZZ_ENV = QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR=/usr/share/fonts \
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(abspath tests/fuzz/lsan.supp):print_suppressions=0
fuzz: deps
	@./scripts/install-fuzz-deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DQUILLON_FUZZ=ON \
		-DQUILLON_SANITIZE=address,undefined -DQUILLON_WERROR=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers -- --no-print-directory \
		>$(FUZZ_BUILD)/fuzz-build.log 2>&1 || (cat $(FUZZ_BUILD)/fuzz-build.log; exit 1)
	@mkdir -p $(FUZZ_BUILD)/crashes
	@for f in $(FUZZERS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$f; \
		extra=; [ $$f = fuzz_entry ] && extra=-detect_leaks=0; \
		$(FUZZ_ENV) $(FUZZ_BUILD)/tests/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
			-rss_limit_mb=4096 -print_final_stats=1 $$extra \
			-artifact_prefix=$(abspath $(FUZZ_BUILD))/crashes/$$f- \
			$(abspath $(FUZZ_BUILD))/corpus/$$f $(abspath tests/fuzz/seeds)/$$f >$(FUZZ_BUILD)/$$f.log 2>&1 \
			|| { tail -60 $(FUZZ_BUILD)/$$f.log; echo "$$f: failed, see $(FUZZ_BUILD)/$$f.log"; exit 1; }; \
		echo "$$f: $$(grep -o 'stat::number_of_executed_units: [0-9]*' $(FUZZ_BUILD)/$$f.log \
			| grep -o '[0-9]*$$') inputs in $(FUZZ_SECONDS) s, no failure"; \
	done

bench: deps
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUILLON_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target quillon quillon-admin start_probe $(BENCHES)
	@test -f $(BENCH_SCHOOL)/Data/Status.db || (echo bench-password | $(BENCH_ENV) \
		$(BENCH_BUILD)/src/app/quillon-admin generate --students $(BENCH_STUDENTS) \
		--data-dir $(BENCH_SCHOOL) --user bench --password-stdin)
	@failed=; for b in $(BENCHES); do \
		$(BENCH_ENV) $(BENCH_BUILD)/bench/$$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
			--benchmark_min_time=0.2 || failed="$$failed $$b"; done; \
		if [ -n "$$failed" ]; then echo "failed:$$failed"; exit 1; fi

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
