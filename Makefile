# Entry points: make run | test | app | package | bench | format
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test test-asan app package package-check bench format clean

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target tarnwick
	@$(BUILD)/engine/tarnwick

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DPELLMARK_SANITIZE=ON -DPELLMARK_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 600

app: build
	$(BUILD)/app/Tarnwick

# The Debian package, $(BUILD)/pellmark_<version>_<arch>.deb, built by CPack from the installed
# layout (packaging/CMakeLists.txt), then checked: desktop-file-validate, appstreamcli, lintian.
package: configure
	cmake --build $(BUILD) -j $(JOBS) --target tarnwick Tarnwick pellmark-packaging-files
	cd $(BUILD) && cpack -G DEB
	bash scripts/lint-package $(BUILD)

# The package installed into a clean Debian 12 root, started there and removed (needs root).
package-check: package
	bash scripts/check-package $(BUILD)

bench: build
	bash bench/run

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
