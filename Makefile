# Tessery: `make run` to edit the demo art, `make test` to run every test.
# Both first install what is missing from Debian's packages, then build.

BUILD    ?= build
PACKAGES := cmake ninja-build pkg-config g++ libsdl2-dev libpng-dev \
            libgtest-dev libgmock-dev libbenchmark-dev \
            xvfb x11-xkb-utils xdotool imagemagick clang libclang-rt-14-dev

.PHONY: deps build run test bench fuzz clean

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  if [ "$$(id -u)" = 0 ]; then \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then \
	    sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  else \
	    echo "Please run: sudo apt-get install -y" $$missing; exit 1; \
	  fi; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

run: build
	@if [ ! -f $(BUILD)/demo-art/palette.dm1 ]; then \
	  mkdir -p $(BUILD)/demo-art && $(BUILD)/make-demo-art $(BUILD)/demo-art; \
	fi
	cd $(BUILD)/demo-art && ../tessery

test: build
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

bench: build
	$(BUILD)/tessery-bench

# The libFuzzer harnesses need clang; they build in a tree of their own.
fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DTESSERY_FUZZ=ON
	cmake --build $(BUILD)-fuzz

clean:
	rm -rf $(BUILD) $(BUILD)-fuzz
