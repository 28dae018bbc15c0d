# make release   the release bundle, made from the deliverables in dist/:
#                  dist/release/zek-VERSION/          the files an integrator gets
#                  dist/release/zek-VERSION.tar.gz    the same, packed
#                and checked afterwards (tests/release/check_bundle.sh).
# make test also checks that the deliverables are reproducible: built again
# from a copy of the sources under another absolute path, they are the same
# bytes (tests/release/check_reproducible.sh), and that nothing in dist/
# names the directory it was built in (tests/release/check_no_build_paths.sh).
EXTRA_TESTS += reproducible release-check no-build-paths

RELEASE_DIR := $(DIST)/release/zek-$(ZEK_VERSION)
RELEASE_DOCS := docs/instructions.md docs/choices.md docs/bad-input.md docs/binary.md
# Files in the bundle carry the time of the last commit, so that the archive
# too is the same bytes wherever it is made.
RELEASE_TIME := $(shell git log -1 --format=%ct 2>/dev/null || echo 0)

.PHONY: release release-check reproducible no-build-paths

release: dist
	@bash tools/make-release.sh $(ZEK_VERSION) $(RELEASE_TIME) $(DIST) $(RELEASE_DOCS)
	@bash tests/release/check_bundle.sh $(RELEASE_DIR) $(ZEK_VERSION)

release-check: release

reproducible: build
	@echo "== reproducible: the deliverables built again elsewhere"
	@bash tests/release/check_reproducible.sh $(BUILD)

no-build-paths: dist
	@echo "== no build-machine path in dist/"
	@bash tests/release/check_no_build_paths.sh $(DIST) $(CURDIR)
