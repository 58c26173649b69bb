# make demo: install what is missing, build, run the main job (its files in $(BUILD)/corvalstrip-demo).
# make test: install what is missing, build, run the whole test suite (CTEST_ARGS="-LE ardour"
# leaves out the tests in Ardour, CTEST_ARGS="-L ardour" runs only them).

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
CTEST_ARGS ?=

.PHONY: all deps build test demo images install package clean

all: build

deps:
	./scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS)

demo: build
	./$(BUILD)/apps/corvalstrip demo --out $(BUILD)/corvalstrip-demo

# The README's pictures drawn again by the program into docs/images/.
images: build
	cmake --build $(BUILD) --target docs_images

# The LV2 bundle into ~/.lv2; with PREFIX=..., into PREFIX/lib/lv2, and the corvalstrip program
# with its artwork into PREFIX/bin and PREFIX/share.
install: build
	cmake --install $(BUILD) --component lv2 $(if $(PREFIX),--prefix $(PREFIX),)
	$(if $(PREFIX),cmake --install $(BUILD) --component program --prefix $(PREFIX),)

# The Debian package of the LV2 bundle and the program, in $(BUILD)/ (see cmake/Package.cmake).
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)
