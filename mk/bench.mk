# make bench   measures the module (not part of make test): time per call
#              natively (Google Benchmark), instructions per call natively
#              (callgrind, qemu-x86_64) and on both ARM builds (qemu-arm),
#              worst cases over covering sets of inputs, deliverable sizes,
#              and the exhaustive sweep of the integer paths.  Results in
#              build/bench/; BENCHMARKS.md reads them.
# make bench-quick   the same without the covering sets and the sweep.
.PHONY: bench bench-quick bench-build

bench-build: deps
	@$(MAKE) --no-print-directory build-native build-arm-eabi4 build-arm-eabi5
	@cmake --build $(BUILD)/native --target zek-bench zek-count zek-fastpath-sweep -j $(JOBS)

bench: bench-build
	@bash bench/run_all.sh $(BUILD) $(BUILD)/bench
	@echo "results in $(BUILD)/bench/"

bench-quick: bench-build
	@bash bench/run_all.sh $(BUILD) $(BUILD)/bench --quick
	@echo "results in $(BUILD)/bench/"
