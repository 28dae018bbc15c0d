# make        installs what is missing, builds every deliverable into dist/
#             and runs the demonstration
# make test   runs every test on every build
# The other targets follow in the order a reader meets them: release, the
# verification in depth (sweep, fuzz, identity, lint), bench, clean.

SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build
DIST := dist
# The release version, kept in the file VERSION alone.
ZEK_VERSION := $(shell cat VERSION)

# The emulator commands (ZEK_EMULATOR_ARM, ZEK_EMULATOR_I386), defined once
# for the build, the tools and the scripts.
include cmake/emulators.conf
QEMU_ARM := $(ZEK_EMULATOR_ARM)
QEMU_I386 := $(ZEK_EMULATOR_I386)
# Each target's module file and its zek-sim's directory in dist/tools/
# (ZEK_MODULE_FILE_arm-eabi4, ZEK_TOOLS_DIR_windows, ...), defined once for
# the build, the host and this file.
include cmake/targets.conf
MODULE_arm-eabi4 := $(ZEK_MODULE_FILE_arm-eabi4)
MODULE_arm-eabi5 := $(ZEK_MODULE_FILE_arm-eabi5)
MODULE_windows := $(ZEK_MODULE_FILE_windows)

.PHONY: all deps build dist dist-windows sim-archives demo test test-sanitize fuzz-tree reproducible no-build-paths sim-test lsp-test scp-apart33 \
  module-corpus report-test editor-test release release-check sweep sweep-sample sweep-sanitize fuzz fuzz-build fuzz-regress \
  identity identity-sample lint softfloat-verify bench bench-quick bench-build clean

all: dist demo

# --- Dependencies ---------------------------------------------------------------
deps:
	@$(if $(TREES_BUILT),:,bash tools/install-deps.sh)

# --- Build trees ------------------------------------------------------------------
# One tree per preset of CMakePresets.json, in build/PRESET; `make build-PRESET`
# configures and builds one (CONFIGURE_ARGS and CONFIGURE_ARGS_PRESET are
# added to its configure).  The windows-host tree is the i386 host that loads
# the DLL: it is told where the windows-dll tree puts it, so the trees can be
# built in any order (its tests need the DLL only when they run).
CONFIGURE_ARGS_windows-host := -DZEK_MODULE_PATH=$(abspath $(BUILD)/windows-dll/$(MODULE_windows))
# The trees with a host, whose tests and identity runner run; the DLL's
# tree besides them.
HOST_TREES := native arm-eabi4 arm-eabi5 windows-host

build: deps
	@$(MAKE) --no-print-directory $(TREE_JOBS) build-windows-dll $(addprefix build-,$(HOST_TREES))

# Several trees build at once (make -j, as `build` and `test` do): a tree's
# own make then takes its jobs from this make's, JOBS processes in all;
# alone, a tree builds with JOBS processes of its own.  Under TREES_BUILT
# (make test's second half, where the trees are built and several parts run
# side by side) a tree is not touched: two parts never configure or build
# one tree at the same time.
TREE_JOBS = $(if $(findstring jobserver-auth,$(MAKEFLAGS)),,-j $(JOBS))

ifdef TREES_BUILT
build-%:
	@:
else
build-%:
	@mkdir -p $(BUILD)
	@cmake --preset $* $(CONFIGURE_ARGS) $(CONFIGURE_ARGS_$*) > $(BUILD)/$*.configure.log 2>&1 \
	  || { cat $(BUILD)/$*.configure.log; exit 1; }
	+@cmake --build --preset $* $(TREE_JOBS)
endif

# --- Deliverables and tools in dist/ -------------------------------------------------
# Beside each host's zek-demo its simulator, zek-sim; the native one with the
# development module it loads for the native target, under a name nobody
# takes for a deliverable.
dist: build
	@mkdir -p $(DIST)/tools/$(ZEK_TOOLS_DIR_native) $(DIST)/tools/$(ZEK_TOOLS_DIR_arm-eabi5) \
	  $(DIST)/tools/$(ZEK_TOOLS_DIR_windows)
	@cp $(BUILD)/arm-eabi4/$(MODULE_arm-eabi4) $(BUILD)/arm-eabi5/$(MODULE_arm-eabi5) \
	  $(BUILD)/windows-dll/$(MODULE_windows) $(DIST)/
	@cp $(BUILD)/native/tools/zek-demo $(DIST)/tools/$(ZEK_TOOLS_DIR_native)/
	@cp $(BUILD)/arm-eabi5/tools/zek-demo $(DIST)/tools/$(ZEK_TOOLS_DIR_arm-eabi5)/
	@cp $(BUILD)/windows-host/tools/zek-demo $(DIST)/tools/$(ZEK_TOOLS_DIR_windows)/
	@echo "deliverables in $(DIST)/:"; ls -l $(DIST)/$(MODULE_arm-eabi4) $(DIST)/$(MODULE_arm-eabi5) $(DIST)/$(MODULE_windows)
	@cp $(BUILD)/native/tools/sim/zek-sim $(DIST)/tools/$(ZEK_TOOLS_DIR_native)/
	@cp $(BUILD)/native/libzek.so $(DIST)/$(ZEK_MODULE_FILE_native)
	@cp $(BUILD)/arm-eabi5/tools/sim/zek-sim $(DIST)/tools/$(ZEK_TOOLS_DIR_arm-eabi5)/
	@cp $(BUILD)/windows-host/tools/sim/zek-sim $(DIST)/tools/$(ZEK_TOOLS_DIR_windows)/
	@python3 tools/make-vsix.py $(ZEK_VERSION) '$(RELEASE_TIME)' editors/vscode $(VSIX)

# The VS Code extension for zek-sim programs, packed with the npm packages
# make deps installed and dated as the release (docs/editor.md).
VSIX := $(DIST)/zek-sim-$(ZEK_VERSION).vsix

# zek-sim for Windows, in dist/windows-x64/ as its archive holds it: the
# 64-bit zek-sim.exe, the development module it loads for the native target
# and the 32-bit helper it starts for the windows target (which loads the
# deliverable, dist/zek.qrb, from the archive's top).  Not part of `make`.
WINDOWS_TREES := windows-x64 windows-helper
WINDOWS_DIST := $(DIST)/windows-x64

dist-windows: deps
	@$(MAKE) --no-print-directory $(TREE_JOBS) $(addprefix build-,$(WINDOWS_TREES))
	@rm -rf $(WINDOWS_DIST)
	@mkdir -p $(WINDOWS_DIST)/tools/$(ZEK_TOOLS_DIR_native) $(WINDOWS_DIST)/tools/$(ZEK_TOOLS_DIR_windows)
	@cp $(BUILD)/windows-x64/tools/sim/zek-sim.exe $(WINDOWS_DIST)/
	@cp $(BUILD)/windows-x64/$(notdir $(ZEK_MODULE_FILE_native-windows)) $(WINDOWS_DIST)/$(ZEK_MODULE_FILE_native-windows)
	@cp $(BUILD)/windows-helper/tools/sim/zek-sim.exe $(WINDOWS_DIST)/tools/$(ZEK_TOOLS_DIR_windows)/

# --- Demonstration ---------------------------------------------------------------------
ZEK_SIM := $(DIST)/tools/native/zek-sim

demo: dist
	@$(QEMU_ARM) $(DIST)/tools/$(ZEK_TOOLS_DIR_arm-eabi4)/zek-demo $(DIST)/$(MODULE_arm-eabi4) arm-eabi4
	@$(QEMU_ARM) $(DIST)/tools/$(ZEK_TOOLS_DIR_arm-eabi5)/zek-demo $(DIST)/$(MODULE_arm-eabi5) arm-eabi5
	@$(QEMU_I386) $(DIST)/tools/$(ZEK_TOOLS_DIR_windows)/zek-demo $(DIST)/$(MODULE_windows) windows
	@echo "== simulator: examples/mul_ddv.sim on every deliverable (zek-sim --compare)"
	@$(ZEK_SIM) --compare examples/mul_ddv.sim

# --- Tests -----------------------------------------------------------------------------
# make test first builds every tree the tests use, several at once; then it
# runs, side by side, the suite and the binary checks of each tree (ctest,
# through the test presets: ctest-PRESET) and TEST_PARTS: the checks below,
# the release's checks, and the sample forms of the verification section's
# targets.  Each part's output is printed whole when it ends.
TEST_PRESETS := $(HOST_TREES) native-sanitize
TEST_TREES := windows-dll $(TEST_PRESETS) $(WINDOWS_TREES)
TEST_PARTS := reproducible release-check sim-archives no-build-paths sim-test lsp-test scp-apart33 module-corpus report-test editor-test \
  sweep-sample sweep-sanitize fuzz-regress identity-sample lint

test: deps
	@echo "== building the trees: $(TEST_TREES) fuzz"
	@$(MAKE) --no-print-directory -j $(JOBS) $(addprefix build-,$(TEST_TREES)) fuzz-tree
	@$(MAKE) --no-print-directory -j $(JOBS) --output-sync=target TREES_BUILT=1 \
	  $(addprefix ctest-,$(TEST_PRESETS)) $(TEST_PARTS)

# Parts that run side by side must not share what they write: the release
# bundle and the zek-sim archives both go to dist/release (its SHA256SUMS
# lists whatever lies there), and no-build-paths reads all of dist/.
ifdef TREES_BUILT
sim-archives: release-check
no-build-paths: sim-archives
endif

ctest-%: build-%
	@echo "== tests: $*"
	@ctest --preset $* -j $(JOBS)

# The native suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@$(MAKE) --no-print-directory build-native-sanitize
	@$(MAKE) --no-print-directory ctest-native-sanitize TREES_BUILT=1

# The deliverables built again from a copy of the sources under another
# absolute path are the same bytes.
reproducible: build
	@echo "== reproducible: the deliverables built again elsewhere"
	@bash tests/release/check_reproducible.sh $(BUILD)

# Nothing in dist/ names the directory it was built in.
no-build-paths: dist
	@echo "== no build-machine path in dist/"
	@bash tests/release/check_no_build_paths.sh $(DIST) $(CURDIR)

# The simulator's examples and the instruction reference on every deliverable.
SIM_TARGETS := native arm-eabi4 arm-eabi5 windows

# Then the examples' expectations through zek-sim test (the JUnit report kept
# in the build directory), and the acceptance table of INSTALL.md against
# examples/acceptance.sim.

sim-test: dist
	@echo "== tests: simulator examples and instruction reference on every deliverable"
	@python3 tests/sim/check_examples.py --sim $(ZEK_SIM) --target $(SIM_TARGETS)
	@echo "== tests: the examples' expectations on every deliverable (zek-sim test)"
	@set -o pipefail; $(ZEK_SIM) test -j $(JOBS) --junit $(BUILD)/sim-test-junit.xml \
	  --coverage $(BUILD)/sim-coverage.info \
	  $(addprefix --target ,$(SIM_TARGETS)) examples/ | tee $(BUILD)/sim-test.txt
	@python3 tests/sim/check_junit.py $(BUILD)/sim-test-junit.xml $(BUILD)/sim-test.txt
	@echo "== tests: the examples' coverage rendered by genhtml, its totals against zek-sim test's"
	@rm -rf $(BUILD)/sim-coverage
	@genhtml --branch-coverage -o $(BUILD)/sim-coverage $(BUILD)/sim-coverage.info > $(BUILD)/sim-coverage.txt
	@python3 tests/sim/check_coverage.py --totals $(BUILD)/sim-test.txt $(BUILD)/sim-coverage.txt
	@$(ZEK_SIM) --compare --coverage examples/sequencer_coverage.sim > /dev/null
	@python3 tests/sim/acceptance_table.py
	@echo "== tests: one exit status for a program and target in every combination of options"
	@python3 tests/sim/check_combinations.py --sim $(ZEK_SIM) -j $(JOBS) --out $(BUILD)/combinations

# The language server through Neovim's own client and a scripted JSON-RPC
# client, then the commands and snippets of docs/editor.md.
lsp-test: dist
	@echo "== tests: zek-sim lsp through Neovim and a scripted JSON-RPC client"
	@python3 tests/lsp/check_server.py --sim $(ZEK_SIM)
	@ZEK_SIM=$(abspath $(ZEK_SIM)) ZEK_ROOT=$(CURDIR) nvim --headless --clean -u NONE -i NONE -n \
	  -c "luafile tests/lsp/nvim_check.lua"
	@python3 tests/lsp/check_editor_doc.py --sim $(ZEK_SIM)

# 300 SCP rungs whose ScaleMax lies 33 binary places below ScaleMin, where
# the toolchain's double subtraction once went wrong on ARM: every
# deliverable stores each Output as the double steps give it (the program's
# expectations, worked out in Python), and all four agree.  The program is
# the generator's output, checked in.
scp-apart33: dist
	@echo "== tests: 300 SCP rungs 33 binary places apart on every deliverable (zek-sim --compare)"
	@python3 tests/softfloat/scp_apart33_program.py | diff - tests/softfloat/scp_apart33.sim
	@$(ZEK_SIM) --compare tests/softfloat/scp_apart33.sim > $(BUILD)/scp-apart33.txt \
	  || { tail -20 $(BUILD)/scp-apart33.txt; exit 1; }
	@echo "1 passed, 0 failed"

# Bad module files (cut, damaged, another target's, no file at all) through
# zek-sim and zek-demo on every target, and zek-pe-info: each refused with a
# message.
module-corpus: dist
	@echo "== tests: bad module files through zek-sim and zek-demo on every target"
	@python3 tests/binary/check_module_corpus.py --dist $(DIST) --pe-info $(BUILD)/windows-host/host/zek-pe-info \
	  --jobs $(JOBS) --target $(SIM_TARGETS)

# The report page of every example, opened in headless Chromium with the
# network shut off.  Debian's python3, for its python3-pil.
report-test: dist
	@echo "== tests: the examples' report pages in headless Chromium"
	@/usr/bin/python3 tests/sim/check_report.py --sim $(ZEK_SIM) --out $(BUILD)/report \
	  --cost-target arm-eabi4 --compare

# The VS Code extension: its grammar through VS Code's own tokenizer, its
# manifest, its commands (against this zek-sim) and its part of
# docs/editor.md; then the .vsix as VS Code receives it.
editor-test: dist
	@echo "== tests: the VS Code extension and its .vsix"
	@node editors/vscode/test/run.js --sim $(ZEK_SIM)
	@python3 editors/vscode/test/check_vsix.py $(VSIX) $(ZEK_VERSION) '$(RELEASE_TIME)'

# --- Release ---------------------------------------------------------------------------
# The release bundle, made from the deliverables in dist/ and checked:
#   dist/release/zek-VERSION/          the files an integrator gets
#   dist/release/zek-VERSION.tar.gz    the same, packed
# A release is made from committed sources: make release refuses while
# tracked files differ from the last commit, and names them.  make test's own
# bundle (release-check) is made all the same, and its build record lists
# the changed files.  Files in the bundle carry the release date, so that the
# archive too is the same bytes wherever it is made: SOURCE_DATE_EPOCH when
# set, else the last commit's time (tools/source-info.sh says how it is found
# without git).
RELEASE_DIR := $(DIST)/release/zek-$(ZEK_VERSION)
RELEASE_DOCS := docs/instructions.md docs/choices.md docs/bad-input.md docs/binary.md \
  docs/simulator.md docs/editor.md BENCHMARKS.md
RELEASE_TIME := $(shell bash tools/source-info.sh time)

release:
	@bash tools/make-release.sh --check-sources
	@$(MAKE) --no-print-directory dist dist-windows
	@bash tools/make-release.sh $(ZEK_VERSION) '$(RELEASE_TIME)' $(DIST) $(RELEASE_DOCS)
	@bash tests/release/check_bundle.sh $(RELEASE_DIR) $(ZEK_VERSION) '$(RELEASE_TIME)'
	@bash tools/make-sim-archives.sh $(ZEK_VERSION) '$(RELEASE_TIME)' $(DIST)

# The bundle and its archive checked as an integrator receives them; how the
# release date and commit are found; a release refused from changed sources;
# the same bundle made from a source archive without git; and the commands
# of INSTALL.md run on the archive.
release-check: dist
	@RELEASE_ALLOW_CHANGES=1 bash tools/make-release.sh $(ZEK_VERSION) '$(RELEASE_TIME)' $(DIST) $(RELEASE_DOCS)
	@bash tests/release/check_bundle.sh $(RELEASE_DIR) $(ZEK_VERSION) '$(RELEASE_TIME)'
	@bash tests/release/check_source_info.sh
	@bash tests/release/check_release_refusal.sh
	@bash tests/release/check_source_archive.sh $(DIST) $(ZEK_VERSION) $(RELEASE_DOCS)
	@python3 tests/release/check_install_commands.py $(RELEASE_DIR) $(ZEK_SIM)

# The zek-sim archives (tools/make-sim-archives.sh) as an engineer runs them,
# each unpacked in an empty directory: the Linux one's zek-sim test over the
# examples on every target, the Windows one's zek-sim.exe under wine64 (its
# JUnit report, and every example's output against the Linux zek-sim's), the
# Windows programs' imports and exports, and the commands of the CI files of
# examples/ci/ on the Linux archive.
sim-archives: dist dist-windows
	@echo "== tests: the zek-sim archives unpacked and run (Linux; Windows under wine64)"
	@bash tools/make-sim-archives.sh $(ZEK_VERSION) '$(RELEASE_TIME)' $(DIST) > $(BUILD)/sim-archives.log
	@bash tests/release/check_sim_archives.sh $(DIST)/release $(ZEK_VERSION) $(BUILD)/sim-archives

# --- Verification in depth ---------------------------------------------------------------
#   make sweep      every MUL/DIV pair, every DDV divisor over dense dividends,
#                   every ABS source (all single patterns too), DCD/ENC/SWP
#                   words, SQC control grid, random floats, SCL over every
#                   integer (Source, Rate) pair, SCP over every Input of
#                   structured ranges and random quintuples
#   make fuzz       each fuzzer for FUZZ_SECONDS, FUZZ_JOBS at a time;
#                   corpora kept in build/fuzz/corpus
#   make identity   IDENTITY_CASES cases through every build's host
#   make lint       warning flags and header guards checked, clang-tidy and
#                   cppcheck over src/
#   make softfloat-verify  the own double operations against the processor
# make test runs the smaller forms: sweep-sample (natively and under ASan and
# UBSan), fuzz-regress (every seed and kept input once), identity-sample and lint.

# Sweeps against the independent reference, in the native tree.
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

# Fuzzing: clang, libFuzzer, ASan and UBSan, in a tree of its own.
FUZZ_SECONDS ?= 30
FUZZ_JOBS ?= 4
FUZZ_BUILD := $(BUILD)/fuzz
FUZZERS := abs dcd ddv div mul enc scp scl sqcw sqcf swp sequence module
# The module file check's seeds: the deliverables and the native module, when built.
FUZZ_MODULES = $(wildcard $(BUILD)/native/libzek.so $(BUILD)/arm-eabi4/$(MODULE_arm-eabi4) \
  $(BUILD)/arm-eabi5/$(MODULE_arm-eabi5) $(BUILD)/windows-dll/$(MODULE_windows))

ifdef TREES_BUILT
fuzz-tree:
	@:
else
fuzz-tree: deps
	@mkdir -p $(FUZZ_BUILD)
	@cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  > $(FUZZ_BUILD)/configure.log 2>&1 || { cat $(FUZZ_BUILD)/configure.log; exit 1; }
	+@cmake --build $(FUZZ_BUILD) $(TREE_JOBS) > $(FUZZ_BUILD)/build.log 2>&1 || { cat $(FUZZ_BUILD)/build.log; exit 1; }
endif

# The seeds include the module files of the trees built by then.
fuzz-build: fuzz-tree
	@rm -rf $(FUZZ_BUILD)/seeds && $(FUZZ_BUILD)/zek-fuzz-seeds $(FUZZ_BUILD)/seeds $(FUZZ_MODULES) > /dev/null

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

# Cross-build identity: one generated case set, byte-identical through every build's host.
IDENTITY_CASES ?= 100000
IDENTITY_SAMPLE_CASES ?= 30000
IDENTITY_SEED ?= 20240601
IDENTITY_TREES := $(HOST_TREES)

identity: build
	@echo "== identity: $(IDENTITY_CASES) cases"
	@bash tests/identity/compare.sh $(BUILD) $(IDENTITY_CASES) $(IDENTITY_SEED) $(BUILD)/identity $(IDENTITY_TREES)

identity-sample: build
	@echo "== identity: $(IDENTITY_SAMPLE_CASES) cases"
	@bash tests/identity/compare.sh $(BUILD) $(IDENTITY_SAMPLE_CASES) $(IDENTITY_SEED) $(BUILD)/identity-sample \
	  $(IDENTITY_TREES)

# Static analysis: the module's sources of each binding, checked by clang-tidy
# (with the compile commands of a native tree of its own) and by cppcheck in
# the configurations of every deliverable.
LINT_LINUX_SOURCES := $(filter-out %_windows.cpp,$(wildcard src/frame/*.cpp src/table/*.cpp src/instructions/*.cpp \
  src/instructions/*/*.cpp))
LINT_WINDOWS_SOURCES := $(wildcard src/frame/*_windows.cpp)

lint: build
	@echo "== lint"
	@mkdir -p $(BUILD)/lint
	@cmake -S . -B $(BUILD)/lint -DZEK_TARGET=native -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
	  > $(BUILD)/lint/configure.log 2>&1 || { cat $(BUILD)/lint/configure.log; exit 1; }
	@bash tests/lint/check_module_flags.sh $(BUILD)
	@bash tests/lint/check_header_guards.sh .
	@python3 tests/lint/check_quoted_counts.py .
	@python3 tests/lint/check_instruction_docs.py .
	@clang-tidy -p $(BUILD)/lint --quiet --warnings-as-errors='*' \
	  $(LINT_LINUX_SOURCES) 2> $(BUILD)/lint/clang-tidy.log || { cat $(BUILD)/lint/clang-tidy.log; exit 1; }
	@clang-tidy --quiet --warnings-as-errors='*' $(LINT_WINDOWS_SOURCES) -- -std=c++20 \
	  --target=i686-w64-mingw32 -DZEK_BINDING_WINDOWS -ffreestanding 2>> $(BUILD)/lint/clang-tidy.log \
	  || { cat $(BUILD)/lint/clang-tidy.log; exit 1; }
	@echo "  clang-tidy: $(words $(LINT_LINUX_SOURCES) $(LINT_WINDOWS_SOURCES)) files, no finding"
	@set -e; for config in "" "-DZEK_ISFLOAT_LOW_BYTE" "-DZEK_BINDING_WINDOWS" "-D__arm__"; do \
	  cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
	    --inline-suppr --error-exitcode=1 -q \
	    -D__GNUC__ -DZEK_VERSION='"$(ZEK_VERSION)"' $$config src/; \
	done
	@echo "  cppcheck: src/ in 4 configurations, no finding"
	@echo "6 passed, 0 failed"

# The own double operations (src/instructions/soft_double.h) checked as a
# floating-point library is checked, not in make test (whose ctest runs a
# sample): natively against the processor (SSE2), SOFTFLOAT_CASES cases per
# operation (widen and integer: every operand), then SOFTFLOAT_ARM_CASES per
# operation on both ARM builds under qemu-arm against hashes of the
# processor's results recorded natively.
SOFTFLOAT_CASES ?= 1500000000
SOFTFLOAT_ARM_CASES ?= 100000000
SOFTFLOAT := $(BUILD)/native/tests/softfloat/zek-softfloat

softfloat-verify: deps
	@$(MAKE) --no-print-directory build-native build-arm-eabi4 build-arm-eabi5
	@echo "== softfloat: the own operations against the processor"
	@$(SOFTFLOAT) check --cases $(SOFTFLOAT_CASES) --threads $(JOBS)
	@echo "== softfloat: the ARM builds against the processor's recorded results"
	@$(SOFTFLOAT) expect --cases $(SOFTFLOAT_ARM_CASES) --block 1048576 --threads $(JOBS) > $(BUILD)/softfloat-expected.txt
	@set -e; for tree in arm-eabi4 arm-eabi5; do \
	  seq 0 $$(($(JOBS) - 1)) | xargs -P $(JOBS) -I{} sh -c '$(QEMU_ARM) $(BUILD)/'$$tree'/tests/softfloat/zek-softfloat \
	    compare $(BUILD)/softfloat-expected.txt --part {}/$(JOBS) > $(BUILD)/softfloat-'$$tree'-{}.txt' || status=1; \
	  grep -h MISMATCH $(BUILD)/softfloat-$$tree-*.txt | head -20; \
	  awk -v tree=$$tree '/^compared/ { cases += $$2 } / passed, / { passed += $$1; failed += $$3 } \
	    END { printf "%s: %d cases, %d blocks passed, %d failed\n", tree, cases, passed, failed; exit failed != 0 }' \
	    $(BUILD)/softfloat-$$tree-*.txt; \
	done

# --- Benchmarks (not part of make test) ---------------------------------------------------
#   make bench         time per call natively (Google Benchmark), instructions
#                      per call natively (callgrind, qemu-x86_64) and on both
#                      ARM builds (qemu-arm), worst cases over covering sets of
#                      inputs, deliverable sizes, and the exhaustive sweep of
#                      the integer paths; results in build/bench/, which
#                      BENCHMARKS.md reads
#   make bench-quick   the same without the covering sets and the sweep
# The native measurements come from a tree of their own, the native-bench
# preset's (the native build with the benchmarks); the ARM ones from the
# arm-eabi4 and arm-eabi5 trees as they are.
bench-build: deps
	@$(MAKE) --no-print-directory build-native-bench build-arm-eabi4 build-arm-eabi5

bench: bench-build
	@bash bench/run_all.sh $(BUILD) $(BUILD)/bench
	@cp $(BUILD)/bench/counts.tsv bench/counts.tsv
	@echo "results in $(BUILD)/bench/; the counts in bench/counts.tsv (make lint compares the pages with them)"

bench-quick: bench-build
	@bash bench/run_all.sh $(BUILD) $(BUILD)/bench --quick
	@echo "results in $(BUILD)/bench/"

# --- Clean -----------------------------------------------------------------------------
clean:
	rm -rf $(BUILD) $(DIST)
