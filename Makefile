# Quillmere: `make run` builds the program and opens its window on a copy of a sample section (edits go to
# the copy); `make test` runs every test.
# One job a core, but no more than the free memory holds: a sanitizer compile of a unity batch takes up
# to 1.5 GB, and a machine that swaps or kills compilers is slower than one that waits.
JOBS ?= $(shell n=$$(nproc); m=$$(awk '/MemAvailable/ {print int($$2 / 1600000)}' /proc/meminfo); \
          [ "$$m" -ge 1 ] || m=1; [ "$$m" -lt "$$n" ] && n=$$m; echo $$n)
GENERATOR := -G Ninja

RELEASE_DIR := build/release
TEST_DIR := build/test
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60

# Sanitizer reports name functions and lines through the symbolizer of the fuzzer's toolchain.
SYMBOLIZER := /usr/lib/llvm-16/bin/llvm-symbolizer
export ASAN_SYMBOLIZER_PATH := $(SYMBOLIZER)
export UBSAN_SYMBOLIZER_PATH := $(SYMBOLIZER)
# The software GL driver's dynamic thread-local blocks sometimes sit where the leak check guesses at an
# old C library's header and reads a size from it, and the check crashes at exit; every test that draws
# leaves those blocks out of its roots (the driver's own, not ours).
export ASAN_OPTIONS ?= symbolize=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS ?= print_stacktrace=1:symbolize=1

.PHONY: all deps run test bench fuzz clean

all: run

deps:
	./scripts/install-deps

$(RELEASE_DIR)/build.ninja: | deps
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_TESTS=OFF -DQUILLMERE_BENCH=ON

run: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) --target quillmere -j $(JOBS)
	mkdir -p $(RELEASE_DIR)/sample
	[ -e $(RELEASE_DIR)/sample/Sample.one ] || cp testdata/sample-notebook-section.one $(RELEASE_DIR)/sample/Sample.one
	./$(RELEASE_DIR)/quillmere/quillmere $(RELEASE_DIR)/sample/Sample.one

# A red run ends by saying again what each failed test reported: the whole output is long, and an excerpt
# of it would keep its start and end.
test: deps
	cmake -S . -B $(TEST_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DQUILLMERE_SANITIZE=ON -DQUILLMERE_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && { ctest --output-on-failure -j $(JOBS) || \
	  { $(CURDIR)/scripts/test-failures Testing/Temporary/LastTest.log; exit 1; }; }

bench: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	for b in $(RELEASE_DIR)/bench/bench_*; do [ -f $$b ] && [ -x $$b ] || continue; $$b || exit 1; done

# Each fuzzer starts from the committed corpus of what was found before (testdata/fuzz/<fuzzer>, read only)
# and the sample stores or packages, keeps what it finds in build/fuzz/corpus/<fuzzer> and writes a crash,
# leak, timeout or OOM input to build/fuzz/found/. `make test` replays the committed corpora.
FUZZERS := fuzz_store fuzz_edits fuzz_cache_json fuzz_package
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-16 \
	  -DCMAKE_CXX_COMPILER=clang++-16 -DQUILLMERE_TESTS=OFF -DQUILLMERE_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	for f in $(FUZZERS); do mkdir -p $(FUZZ_DIR)/corpus/$$f; done
	mkdir -p $(FUZZ_DIR)/found
	cp testdata/*.one testdata/*.onetoc2 $(FUZZ_DIR)/corpus/fuzz_store/
	cp testdata/*.onepkg $(FUZZ_DIR)/corpus/fuzz_package/
	for f in $(FUZZERS); do \
	  $(FUZZ_DIR)/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -artifact_prefix=$(FUZZ_DIR)/found/$$f- \
	    $(FUZZ_DIR)/corpus/$$f testdata/fuzz/$$f || exit 1; \
	done

clean:
	rm -rf build
