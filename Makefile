# make        installs what is missing, builds every deliverable into dist/
#             and runs the demonstration
# make test   runs every test on every build

SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build
DIST := dist
# The release version, kept in the file VERSION alone.
ZEK_VERSION := $(shell cat VERSION)

# Build trees, each made from its preset (see CMakePresets.json).
PRESETS := native arm-eabi4 arm-eabi5 windows-dll windows-host
TEST_PRESETS := native arm-eabi4 arm-eabi5 windows-host

QEMU_ARM := qemu-arm -cpu arm926 -L /usr/arm-linux-gnueabi
QEMU_I386 := qemu-i386 -L /usr/i686-linux-gnu

.PHONY: all deps build dist demo test test-sanitize clean

all: dist demo

# Each further part of the project adds its targets in mk/*.mk: names in
# EXTRA_DIST run after dist, in EXTRA_DEMO at the end of the demonstration,
# in EXTRA_TESTS at the end of make test.
EXTRA_DIST :=
EXTRA_DEMO :=
EXTRA_TESTS :=
include $(sort $(wildcard mk/*.mk))

deps:
	@bash tools/install-deps.sh

# The Windows host loads the DLL of the windows-dll tree, so that tree comes first.
build: deps
	@$(MAKE) --no-print-directory build-native build-arm-eabi4 build-arm-eabi5 build-windows-dll
	@$(MAKE) --no-print-directory build-windows-host

build-%:
	@mkdir -p $(BUILD)
	@cmake --preset $* > $(BUILD)/$*.configure.log 2>&1 || { mkdir -p $(BUILD); cmake --preset $*; exit 1; }
	@cmake --build $(BUILD)/$* -j $(JOBS)

dist: build
	@mkdir -p $(DIST)/tools/native $(DIST)/tools/arm $(DIST)/tools/windows
	@cp $(BUILD)/arm-eabi4/libzek.so $(BUILD)/arm-eabi5/zek.qrb.so $(BUILD)/windows-dll/zek.qrb $(DIST)/
	@cp $(BUILD)/native/tools/zek-demo $(DIST)/tools/native/
	@cp $(BUILD)/arm-eabi5/tools/zek-demo $(DIST)/tools/arm/
	@cp $(BUILD)/windows-host/tools/zek-demo $(DIST)/tools/windows/
	@echo "deliverables in $(DIST)/:"; ls -l $(DIST)/libzek.so $(DIST)/zek.qrb.so $(DIST)/zek.qrb
	@$(if $(EXTRA_DIST),$(MAKE) --no-print-directory $(EXTRA_DIST))

demo: dist
	@$(QEMU_ARM) $(DIST)/tools/arm/zek-demo $(DIST)/libzek.so arm-eabi4
	@$(QEMU_ARM) $(DIST)/tools/arm/zek-demo $(DIST)/zek.qrb.so arm-eabi5
	@$(QEMU_I386) $(DIST)/tools/windows/zek-demo $(DIST)/zek.qrb windows
	@$(if $(EXTRA_DEMO),$(MAKE) --no-print-directory $(EXTRA_DEMO))

test: build test-sanitize
	@set -e; for preset in $(TEST_PRESETS); do \
	  echo "== tests: $$preset"; \
	  (cd $(BUILD)/$$preset && ctest --output-on-failure -j $(JOBS)); \
	done
	@$(if $(EXTRA_TESTS),$(MAKE) --no-print-directory $(EXTRA_TESTS))

# The native suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@mkdir -p $(BUILD)
	@$(MAKE) --no-print-directory build-native-sanitize
	@echo "== tests: native under ASan and UBSan"
	@cd $(BUILD)/native-sanitize && ctest --output-on-failure -j $(JOBS) -R suite

clean:
	rm -rf $(BUILD) $(DIST)
