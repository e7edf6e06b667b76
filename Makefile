# Thin wrappers over the CMake presets. `make run` and `make test` do all set-up themselves.
JOBS ?= $(shell nproc)
# `make install` puts the programs, the sample objects and the desktop entry under PREFIX.
PREFIX ?= /usr/local

.PHONY: setup build run test test-long test-asan bench install clean windows test-windows web test-web

setup:
	bash scripts/setup

build: setup
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: build
	./build/release/tessaline

# The runs of many thousands of frames (label "long") only in `make test-long`.
test: build
	ctest --preset release -j $(JOBS) -LE long
	bash scripts/fuzz-smoke

test-long: build
	ctest --preset release -j $(JOBS) -L long

test-asan: setup
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS) -LE long

# Every fuzz target for FUZZ_SECONDS each (default 60); `make test` runs them for 5.
FUZZ_SECONDS ?= 60
fuzz: setup
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz-smoke

# The browser build (emscripten) into build/web: the page, its .js and .wasm,
# the sample objects and tessaline-bench for node. emcc finds its JavaScript
# parser only through NODE_PATH, the folder of Debian's node-acorn modules.
WEB_NODE_PATH = $(shell dirname "$$(dirname "$$(dpkg -L node-acorn 2>/dev/null | grep '/acorn/package.json$$' | head -n 1)")")
web: setup
	NODE_PATH=$(WEB_NODE_PATH) cmake --preset web >/dev/null
	NODE_PATH=$(WEB_NODE_PATH) cmake --build --preset web -j $(JOBS)

# The unit tests and the bench tool's tests under node, then the page in
# headless Chromium (label "web"), checked against the native headless shell.
test-web: build web
	NODE_PATH=$(WEB_NODE_PATH) ctest --preset web -j $(JOBS) -LE long

# The Windows programs, cross-built with mingw-w64 into build/windows, and
# the zip to unpack on a Windows machine (build/windows/tessaline-windows-x86_64.zip).
windows: setup
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)
	cd build/windows && cpack >/dev/null

# The Windows build's tests under wine in a private prefix in build/windows:
# the unit tests, the bench's, its frames against the Linux build's, and the
# real program under Xvfb (label e2e). The prefix's wine server is stopped
# afterwards.
test-windows: build windows
	bash scripts/wine-run --start
	ctest --preset windows -j $(JOBS) -LE long; r=$$?; bash scripts/wine-run --stop; exit $$r

bench: build
	./build/release/tessaline-bench $(BENCH_ARGS)

install: build
	cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build
