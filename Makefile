# Front door. `make fly` and `make test` each install missing system
# packages, configure, build, then fly or test.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: fly live flight-host deps-fly test test-sanitize validate fuzz windows test-windows build deps format check-format bench clean

# Only what flying needs: the flight host, the modules and the sound
# library, without the tests, benchmarks and validator.
fly: flight-host
	$(BUILD)/flight-host

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# A live flight: serves the page on http://127.0.0.1:8420/ and flies in
# real time; End flight (or Ctrl-C) writes the outputs. LIVE_ARGS adds
# options, for example LIVE_ARGS="--port 9000 scenarios/two-zelvars.toml".
LIVE_ARGS ?=
live: flight-host
	$(BUILD)/flight-host --live $(LIVE_ARGS)

# What `fly` and `live` run.
flight-host: deps-fly
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZELVAR_TESTS=OFF -DZELVAR_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target flight-host

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DZELVAR_SANITIZE=ON -DZELVAR_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The fuzz targets, built with clang and libFuzzer, each for FUZZ_SECONDS.
# The module's objects are instrumented too (ZELVAR_SANITIZE with clang).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DZELVAR_SANITIZE=ON -DZELVAR_FUZZ=ON -DZELVAR_TESTS=OFF \
	  -DZELVAR_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target coefficients_fuzz key_handler_fuzz
	mkdir -p $(FUZZ_BUILD)/corpus/coefficients $(FUZZ_BUILD)/corpus/keys
	$(FUZZ_BUILD)/coefficients_fuzz -max_total_time=$(FUZZ_SECONDS) \
	  $(FUZZ_BUILD)/corpus/coefficients
	$(FUZZ_BUILD)/key_handler_fuzz -max_total_time=$(FUZZ_SECONDS) \
	  $(FUZZ_BUILD)/corpus/keys

# The deliverables as Windows DLLs (MinGW-w64), laid out in out/windows as a
# user copies them into a host installation.
WINDOWS_BUILD ?= build-windows
windows: deps
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DZELVAR_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	rm -rf out/windows
	cmake --install $(WINDOWS_BUILD) --prefix out/windows
	@echo "Windows DLLs laid out in out/windows (see out/windows/README.txt)"

# The suite and the validator under Wine, in a Wine prefix of the build's own;
# then the layout's install script, twice over one host folder.
WINE_ENV = WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wine-prefix WINEDEBUG=-all \
  WINEPATH=$(abspath $(WINDOWS_BUILD))
test-windows: windows
	$(WINE_ENV) wineboot --init > /dev/null 2>&1
	$(WINE_ENV) wine $(WINDOWS_BUILD)/tests/zelvar_tests.exe --gtest_brief=1
	$(WINE_ENV) wine $(WINDOWS_BUILD)/tests/sound_wrapper_tests.exe --gtest_brief=1
	$(WINE_ENV) wine $(WINDOWS_BUILD)/tests/hosting_tests.exe --gtest_brief=1
	$(WINE_ENV) wine $(WINDOWS_BUILD)/tests/validator_tests.exe --gtest_brief=1
	$(WINE_ENV) wine $(WINDOWS_BUILD)/vessel-validator.exe \
	  $(WINDOWS_BUILD)/modules/Zelvar.dll
	$(WINE_ENV) wine $(WINDOWS_BUILD)/vessel-validator.exe \
	  $(WINDOWS_BUILD)/modules/Zelvar1024.dll
	$(WINE_ENV) tests/windows/install_script_test.sh out/windows
	$(WINE_ENV) wineserver -w

# The validator over both deliverables, with a fresh seed each time.
validate: build
	mkdir -p out
	$(BUILD)/vessel-validator $(BUILD)/modules/Zelvar.so --json out/validate-Zelvar.json
	$(BUILD)/vessel-validator $(BUILD)/modules/Zelvar1024.so --json out/validate-Zelvar1024.json

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZELVAR_TESTS=ON -DZELVAR_BENCHMARKS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Google Benchmark's JSON report goes to out/bench.json.
bench: build
	mkdir -p out
	$(BUILD)/benchmarks/zelvar_bench --benchmark_out=out/bench.json \
	  --benchmark_out_format=json

deps:
	@scripts/install-deps test

deps-fly:
	@scripts/install-deps fly

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

check-format:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD) out
