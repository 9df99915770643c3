# Two entry points on a fresh Debian 12 machine as root:
#   make run   installs what is missing, builds, starts the main program (or lists what was built)
#   make test  installs what is missing, builds, runs every test
SHELL := /bin/bash
BUILD_DIR ?= build
# The sanitizer tree. CI builds it where the plain tree was (.ci/run), so that compile lines that
# name build-tree paths (generated headers, fixture folders) match and the compiler cache hands it
# the test programs' objects.
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
# Tests spend part of their time waiting on the display, the stand-in and the programs they start:
# two at a time per core keep the cores busy.
TEST_JOBS ?= $(shell echo $$(( 2 * $(JOBS) )))
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export QT_QPA_PLATFORM ?= offscreen

# qtbase5-private-dev, and libcups2-dev whose headers Qt's print-support ones include, serve two
# test tools only, for which Qt has no public API: the print support standing in for the system's
# printers in the report widget tests, and the ThreadSanitizer shim (tests/tsan). clang and its
# runtime build the fuzz targets of `make fuzz`.
DEB_PACKAGES := cmake ninja-build g++ lld ccache pkg-config qtbase5-dev libquazip1-qt5-dev zlib1g-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libmuparser-dev libsqlite3-dev zip unzip openssl \
  libqt5webkit5-dev qtscript5-dev libxlsxwriter-dev qtkeychain-qt5-dev libssl-dev python3-openpyxl \
  python3-gi gir1.2-glib-2.0 xvfb xauth curl libpugixml-dev python3-lxml libxml2-utils \
  fonts-noto-cjk qttranslations5-l10n imagemagick x11-utils tzdata libdeflate-dev libxtst-dev libxcb1-dev \
  libreoffice-calc poppler-utils qpdf qtbase5-private-dev libcups2-dev python3-xlrd \
  clang libclang-rt-14-dev

.PHONY: deps configure build test test-whole run bench configure-sanitize build-sanitize test-sanitize test-tsan fuzz clean

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  if [ "$$(id -u)" != 0 ]; then echo "run as root to install: $$missing" >&2; exit 1; fi; \
	  export DEBIAN_FRONTEND=noninteractive; \
	  apt-get update -qq && apt-get install -y -qq --no-install-recommends $$missing >/dev/null; \
	fi

# SUITE_TESTS=ON: one CTest test per GoogleTest suite (as CI runs the plain tree), see docs/build.md.
configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(SUITE_TESTS),-DKTB_SUITE_TESTS=$(SUITE_TESTS)) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Every test runs once: one that fails only now and then is a fault to find, not to retry.
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(TEST_JOBS) --timeout 600

# Every test program run whole, as a person runs it: no filter, each from an empty folder of its
# own, offscreen, TEST_JOBS at a time (cmake/ktb_run_whole.sh). CTest runs suites or single tests from
# the build tree, so a test that fails only after its neighbours or away from it passes there.
test-whole: build
	@bash cmake/ktb_run_whole.sh $(BUILD_DIR)/bin $(TEST_JOBS)

# The web-service stand-in on loopback, the main program's configuration in $(BUILD_DIR)/run/
# pointing at it, and the main program there (under xvfb-run without a display). ARGS go to the
# program: make run ARGS=-w opens the workbench.
run: build
	@bash webservice/kmx-run.sh $(BUILD_DIR) $(ARGS)

configure-sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKTB_SANITIZE=ON >/dev/null

build-sanitize: configure-sanitize
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)

# UndefinedBehaviorSanitizer reports and carries on by default, which would pass the test.
test-sanitize: build-sanitize
	@cd $(SANITIZE_DIR) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS) --timeout 900

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)

# The tests that run work on several threads, under ThreadSanitizer: the engine's, and the suite
# programs' whose code starts threads (the page store's disk writer, the extraction tasks, the
# comparison steps, the data analysis upload, the pricing road's worker, the window messages, the
# job threads of the flows and the calculation thread of report paging), and the web-action
# service asked for and called from other threads. Qt is not instrumented, so a preloaded shim
# tells the sanitizer about its mutex, wait-condition, semaphore, thread, queued-call and
# event-loop hand-overs, and tests/tsan/tsan.supp leaves out Qt's own calls into the C library.
# TsanSeesUnorderedWrites checks the shim itself (in the plain tree too).
TSAN_PROGRAMS := builtins_tests expr_tests expr_kxpregistration_test model_tests eval_tests \
  adapters_store_tests extractor_tasks_tests kce5_compare_tests pricing_process_tests winmsg_tests flows_tests \
  kce5_service_tests comparecentre_tests global_tests \
  krtdata_krtregistration_test kat_tests krtgeneration_tests ktbtsanprobe
TSAN_TESTS := ^TsanSeesUnorderedWrites$$|KXPProviderData\.EachClassIsLookedUpOnce|ReportPaging\.Threaded[A-Za-z]*MatchesSerial|ReportPageBuilder\.CancelFromAnotherThread|RefreshChains\..*Thread|ReportRegistration\.FirstUseFromTwoThreads|ServiceActionService\.|ProgramTest\.TwoThreads|GeneratorIsSeededOncePerThread|RegistrationFromManyThreads|ConcurrentFirst|RegistrationWhileOthersLookUp|^(BlockManager|BPTree|PageStore|QtyTable|ExtractorChecks|ExtractorCheckNumbers|ExtractorCivil[A-Za-z]*|ExtractorTasks|Compare(DataSource|Progress|ExcelExport|ExcelDatasource|Extractor|ModelManager)|Pricing(CompareQueryStep|DataAnalysis|FixturesOpen|Processor|QuerySample|CompareFileQuery|TableReaders|RoadEndToEnd)|WinMsg[A-Za-z]*|Flows(BridgeExtractor|Opener|OpenerPricingJob|Saver)|KatDispatchTimeout|SessionEndsWhole|GlobalJobMapsTwoThreads|EveryFaultNamedTrulyCompareCalculationEndToEnd)\.
test-tsan: deps
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKTB_TSAN=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target ktbtsanshim $(TSAN_PROGRAMS)
	@cd build-tsan && LD_PRELOAD=$(CURDIR)/build-tsan/bin/libktbtsanshim.so \
	  TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$(CURDIR)/tests/tsan/tsan.supp" \
	  ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 900 -R '$(TSAN_TESTS)'

# Every target under fuzz/ fuzzes its seeded corpus, then runs it once more with leak checks
# (fuzz/run-fuzz.sh); all of them run, FUZZ_PARALLEL at a time, and the failed ones are listed.
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= $(JOBS)
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKTB_FUZZ=ON >/dev/null
	@cmake --build build-fuzz --target fuzz_all make_fuzz_seeds -j $(JOBS)
	@# Seeds from the writers as they are now, beside the committed ones.
	@rm -rf build-fuzz/seeds && LSAN_OPTIONS=suppressions=$(CURDIR)/fuzz/lsan.supp build-fuzz/bin/make_fuzz_seeds build-fuzz/seeds
	@bash fuzz/run-fuzz.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-bench --target bench_all -j $(JOBS)
	@failed=""; for b in build-bench/bin/bench_*; do [ -x "$$b" ] || continue; echo "== $$(basename $$b)"; \
	  $$b; rc=$$?; if [ $$rc -ne 0 ]; then echo "== $$(basename $$b) failed (exit $$rc)"; failed="$$failed $$(basename $$b)"; fi; done; \
	  if [ -n "$$failed" ]; then echo "== failed:$$failed"; exit 1; fi
