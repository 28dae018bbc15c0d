# The simulator, zek-sim: built in every host tree, installed into dist/tools
# beside zek-demo (the native one with the development module it loads for
# the native target, under a name nobody takes for a deliverable), shown at
# the end of `make`, and checked by `make test` on every deliverable.
EXTRA_DIST += sim-dist
EXTRA_DEMO += sim-demo
EXTRA_TESTS += sim-test

ZEK_SIM := $(DIST)/tools/native/zek-sim
SIM_TARGETS := native arm-eabi4 arm-eabi5 windows

.PHONY: sim-dist sim-demo sim-test

sim-dist:
	@mkdir -p $(DIST)/tools/native $(DIST)/tools/arm $(DIST)/tools/windows
	@rm -f $(DIST)/tools/native/libzek.so
	@cp $(BUILD)/native/tools/zek-sim $(DIST)/tools/native/
	@cp $(BUILD)/native/libzek.so $(DIST)/tools/native/zek-native-x86_64.so
	@cp $(BUILD)/arm-eabi5/tools/zek-sim $(DIST)/tools/arm/
	@cp $(BUILD)/windows-host/tools/zek-sim $(DIST)/tools/windows/

sim-demo:
	@echo "== simulator: examples/mul_ddv.sim on every deliverable (zek-sim --compare)"
	@$(ZEK_SIM) --compare examples/mul_ddv.sim

sim-test: dist
	@echo "== tests: simulator examples and instruction reference on every deliverable"
	@python3 tests/sim/check_examples.py --sim $(ZEK_SIM) --target $(SIM_TARGETS)
