# Orvane: the commands a new user needs. Everything else is CMake.
#   make run     build and start the program (ARCHIVE=path opens that archive)
#   make test    install what is missing (as root), build, run every test
#   make bench   build and run the benchmarks beside the peer archivers
#   make fuzz    build the fuzz targets with clang and run each for FUZZ_SECONDS
#   make dist    build the distribution folder that setup installs from ($(BUILD)/dist)

BUILD       ?= build
ASAN_BUILD  ?= build-asan
FUZZ_BUILD  ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS        ?= $(shell nproc)
ARCHIVE     ?= tests/data/zip/deflate-normal.zip
WERROR      := $(if $(CI),ON,OFF)

.PHONY: all deps configure build run test test-asan bench fuzz dist clean

all: build

deps:
	@scripts/install-deps.sh

# Configured every time (it takes a moment): a build directory made earlier
# without CI=true must still get warnings as errors under CI.
configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BENCH=ON -DORVANE_WERROR=$(WERROR) -DORVANE_LARGE_TESTS=OFF

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD) "$(ARCHIVE)"

test: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)
	$(MAKE) test-asan

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON \
	      -DORVANE_BENCH=OFF -DORVANE_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	      ctest --output-on-failure --no-tests=error -j $(JOBS)

dist: build
	cmake --build $(BUILD) --target dist

# The slow tests (label "large": ZIP64 at 4 GiB and 70,000 entries).
test-large: configure
	cmake -S . -B $(BUILD) -DORVANE_LARGE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -L large

bench: build
	@bench/run.sh $(BUILD)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DORVANE_FUZZ=ON -DORVANE_GUI=OFF -DORVANE_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
