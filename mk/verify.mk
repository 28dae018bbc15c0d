# Verification in depth: sweeps against the independent reference, fuzzing,
# cross-build identity and static analysis.
#
#   make sweep          every MUL/DIV pair, every DDV divisor over dense
#                       dividends, every ABS source (all single patterns too),
#                       DCD/ENC/SWP words, SQC control grid, random floats,
#                       SCL over every integer (Source, Rate) pair, SCP over
#                       every Input of structured ranges and random quintuples
#   make fuzz           each fuzzer for FUZZ_SECONDS (default 30), FUZZ_JOBS at
#                       a time; corpora kept in build/fuzz/corpus
#   make identity       IDENTITY_CASES (100000) cases through every build's host
#   make lint           clang-tidy and cppcheck over src/, warning flags checked
#
# make test runs the smaller forms: sweep-sample (natively and under ASan and
# UBSan), fuzz-regress (every seed and kept input once), identity-sample
# (30000 cases) and lint.

FUZZ_SECONDS ?= 30
FUZZ_JOBS ?= 4
IDENTITY_CASES ?= 100000
IDENTITY_SAMPLE_CASES ?= 30000
IDENTITY_SEED ?= 20240601
FUZZ_BUILD := $(BUILD)/fuzz
FUZZERS := abs dcd ddv div mul enc scp scl sqcw sqcf swp sequence
IDENTITY_TREES := native arm-eabi4 arm-eabi5 windows-host

EXTRA_TESTS += sweep-sample sweep-sanitize fuzz-regress identity-sample lint

.PHONY: sweep sweep-sample sweep-sanitize fuzz fuzz-build fuzz-regress identity identity-sample lint

# --- Sweeps (native tree) --------------------------------------------------------
sweep: build-native
	@echo "== sweep: full"
	@$(BUILD)/native/tests/sweep/zek-sweep --module $(BUILD)/native/libzek.so --full --threads $(JOBS)

sweep-sample: build-native
	@echo "== sweep: sample"
	@$(BUILD)/native/tests/sweep/zek-sweep --module $(BUILD)/native/libzek.so --threads $(JOBS)

# The same sample with the module, the reference and the sweep under ASan and UBSan.
sweep-sanitize: deps
	@$(MAKE) --no-print-directory build-native-sanitize
	@echo "== sweep: sample under ASan and UBSan"
	@$(BUILD)/native-sanitize/tests/sweep/zek-sweep --module $(BUILD)/native-sanitize/libzek.so --threads $(JOBS)

# --- Fuzzing (clang, libFuzzer, ASan and UBSan) ---------------------------------------
fuzz-build: deps
	@mkdir -p $(FUZZ_BUILD)
	@cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  > $(FUZZ_BUILD)/configure.log 2>&1 || { cat $(FUZZ_BUILD)/configure.log; exit 1; }
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) > $(FUZZ_BUILD)/build.log 2>&1 || { cat $(FUZZ_BUILD)/build.log; exit 1; }
	@rm -rf $(FUZZ_BUILD)/seeds && $(FUZZ_BUILD)/zek-fuzz-seeds $(FUZZ_BUILD)/seeds > /dev/null

# Every seed and every kept input (fuzz/regressions) once, under the sanitizers.
fuzz-regress: fuzz-build
	@mkdir -p $(FUZZ_BUILD)/artifacts
	@echo "== fuzz: seeds and kept inputs"
	@set -e; for f in $(FUZZERS); do \
	  dirs="$(FUZZ_BUILD)/seeds/fuzz-$$f"; \
	  [ -d fuzz/regressions/fuzz-$$f ] && dirs="$$dirs fuzz/regressions/fuzz-$$f"; \
	  $(FUZZ_BUILD)/fuzz-$$f -runs=0 -artifact_prefix=$(FUZZ_BUILD)/artifacts/fuzz-$$f- $$dirs > $(FUZZ_BUILD)/regress-$$f.log 2>&1 \
	    || { echo "fuzz-$$f failed:"; grep -A20 -E 'MISMATCH|ERROR|runtime error' $(FUZZ_BUILD)/regress-$$f.log \
	         | head -40; exit 1; }; \
	  printf '  fuzz-%-9s %s inputs\n' $$f "$$(find $$dirs -type f | wc -l)"; \
	done
	@echo "$(words $(FUZZERS)) passed, 0 failed"

fuzz: fuzz-build
	@echo "== fuzz: $(FUZZ_SECONDS) s per fuzzer, $(FUZZ_JOBS) at a time"
	@mkdir -p $(FUZZ_BUILD)/artifacts
	@printf '%s\n' $(FUZZERS) | xargs -P $(FUZZ_JOBS) -I{} sh -c '\
	  mkdir -p $(FUZZ_BUILD)/corpus/fuzz-{}; \
	  $(FUZZ_BUILD)/fuzz-{} -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/artifacts/fuzz-{}- \
	    $(FUZZ_BUILD)/corpus/fuzz-{} $(FUZZ_BUILD)/seeds/fuzz-{} \
	    > $(FUZZ_BUILD)/fuzz-{}.log 2>&1; echo $$? > $(FUZZ_BUILD)/fuzz-{}.status'
	@status=0; for f in $(FUZZERS); do \
	  runs=$$(sed -n 's/^stat::number_of_executed_units: *//p' $(FUZZ_BUILD)/fuzz-$$f.log); \
	  printf '  fuzz-%-9s %12s executions in %s s, corpus %s\n' $$f "$${runs:-?}" $(FUZZ_SECONDS) \
	    "$$(ls $(FUZZ_BUILD)/corpus/fuzz-$$f | wc -l)"; \
	  if [ "$$(cat $(FUZZ_BUILD)/fuzz-$$f.status)" != 0 ]; then \
	    status=1; echo "  fuzz-$$f FOUND A PROBLEM (input in $(FUZZ_BUILD)/artifacts):"; \
	    grep -A12 -E 'MISMATCH|ERROR|runtime error' $(FUZZ_BUILD)/fuzz-$$f.log | head -30; \
	  fi; \
	done; exit $$status

# --- Cross-build identity ---------------------------------------------------------------
identity: build
	@echo "== identity: $(IDENTITY_CASES) cases"
	@bash tests/identity/compare.sh $(BUILD) $(IDENTITY_CASES) $(IDENTITY_SEED) $(BUILD)/identity $(IDENTITY_TREES)

identity-sample: build
	@echo "== identity: $(IDENTITY_SAMPLE_CASES) cases"
	@bash tests/identity/compare.sh $(BUILD) $(IDENTITY_SAMPLE_CASES) $(IDENTITY_SEED) $(BUILD)/identity-sample \
	  $(IDENTITY_TREES)

# --- Static analysis ----------------------------------------------------------------------
# The module's sources of each binding, and the configurations cppcheck sees.
LINT_LINUX_SOURCES := $(filter-out %_windows.cpp,$(wildcard src/frame/*.cpp src/table/*.cpp src/instructions/*.cpp \
  src/instructions/*/*.cpp))
LINT_WINDOWS_SOURCES := $(wildcard src/frame/*_windows.cpp)

lint: deps
	@echo "== lint"
	@mkdir -p $(BUILD)/lint
	@cmake -S . -B $(BUILD)/lint -DZEK_TARGET=native -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
	  > $(BUILD)/lint/configure.log 2>&1 || { cat $(BUILD)/lint/configure.log; exit 1; }
	@bash mk/verify-module-flags.sh $(BUILD)
	@clang-tidy -p $(BUILD)/lint --quiet --warnings-as-errors='*' \
	  $(LINT_LINUX_SOURCES) 2> $(BUILD)/lint/clang-tidy.log || { cat $(BUILD)/lint/clang-tidy.log; exit 1; }
	@clang-tidy --quiet --warnings-as-errors='*' $(LINT_WINDOWS_SOURCES) -- -std=c++20 \
	  --target=i686-w64-mingw32 -DZEK_BINDING_WINDOWS -ffreestanding 2>> $(BUILD)/lint/clang-tidy.log \
	  || { cat $(BUILD)/lint/clang-tidy.log; exit 1; }
	@echo "  clang-tidy: $(words $(LINT_LINUX_SOURCES) $(LINT_WINDOWS_SOURCES)) files, no finding"
	@set -e; for config in "" "-DZEK_ISFLOAT_LOW_BYTE" "-DZEK_BINDING_WINDOWS" "-D__arm__"; do \
	  cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
	    --inline-suppr --suppressions-list=mk/verify-cppcheck.suppress --error-exitcode=1 -q \
	    -D__GNUC__ -DZEK_VERSION='"$(ZEK_VERSION)"' $$config src/; \
	done
	@echo "  cppcheck: src/ in 4 configurations, no finding"
	@echo "3 passed, 0 failed"
