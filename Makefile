# Front door. `make fly` and `make test` each install missing system
# packages, configure, build, then fly or test.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: fly test test-sanitize validate build deps format check-format bench clean

fly: build
	$(BUILD)/flight-host

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DZELVAR_SANITIZE=ON -DZELVAR_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The validator over both deliverables, with a fresh seed each time.
validate: build
	$(BUILD)/vessel-validator $(BUILD)/modules/Zelvar.so --json out/validate-Zelvar.json
	$(BUILD)/vessel-validator $(BUILD)/modules/Zelvar1024.so --json out/validate-Zelvar1024.json

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

bench: build
	$(BUILD)/benchmarks/zelvar_bench

deps:
	@scripts/install-deps

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

check-format:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
