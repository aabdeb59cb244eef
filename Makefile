# Tessery: `make run` to edit the demo art, `make test` to run every test.
# Both first install what is missing from Debian's packages, then build.

BUILD ?= build
# What building and running the editor and the demo art generator needs.
RUN_PACKAGES := cmake ninja-build pkg-config g++ libsdl2-dev libpng-dev libx11-dev
# What the tests, the benchmarks and the fuzz harnesses add: GoogleTest and
# Google Benchmark, and giflib as the benchmarks' baseline for the GIF
# decoder; an X server, a small window manager and the tools that
# drive and photograph the real window; clang for the fuzz harnesses and
# the sanitizers; Debian's checkers of the installed menu entry and manual.
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev libgif-dev \
                 xvfb x11-xkb-utils xdotool imagemagick evilwm \
                 clang libclang-rt-14-dev desktop-file-utils man-db groff-base

CONFIGURE := cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The screens the documentation shows: each made by docs/shots/NAME.txt on
# the demo art and written to docs/NAME.png, one line here per screen.
SHOTS :=
SHOTS += edit-view
SHOTS += browser
SHOTS += grab-view

.PHONY: deps deps-run build run test bench fuzz shots clean

# install_missing PACKAGES: apt-get installs those not installed yet (as
# root, or through sudo); without either it prints the one line to run.
define install_missing
	@missing=$$(for p in $(1); do \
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
endef

deps-run:
	$(call install_missing,$(RUN_PACKAGES))

deps:
	$(call install_missing,$(RUN_PACKAGES) $(TEST_PACKAGES))

# Everything, the tests among them.
build: deps
	$(CONFIGURE) -DTESSERY_TESTS=ON
	cmake --build $(BUILD)

# Only the editor and the demo art generator; a build directory made here
# first leaves the tests out, whose packages may not be installed.
run: deps-run
	@[ -f $(BUILD)/build.ninja ] || $(CONFIGURE) -DTESSERY_TESTS=OFF
	cmake --build $(BUILD) --target tessery make-demo-art
	@if [ ! -f $(BUILD)/demo-art/palette.dm1 ]; then \
	  mkdir -p $(BUILD)/demo-art && $(BUILD)/make-demo-art $(BUILD)/demo-art; \
	fi
	cd $(BUILD)/demo-art && ../tessery

test: build
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

# One table: each operation beside its baseline measured in the same run,
# their ratio, its goal and whether the run met it (exit status 1 if not).
bench: build
	$(BUILD)/tessery-bench

# The screenshots of the README, made through --script on a fresh demo art
# set, so that they show what the editor shows today. A script's shot is the
# 320 by 400 scan-line picture; it is shown as the monitor showed it, at 4:3,
# by enlarging it five times across and three times down.
shots: deps
	@[ -f $(BUILD)/build.ninja ] || $(CONFIGURE) -DTESSERY_TESTS=OFF
	cmake --build $(BUILD) --target tessery make-demo-art
	rm -rf $(BUILD)/shots && mkdir -p $(BUILD)/shots/art
	$(BUILD)/make-demo-art $(BUILD)/shots/art
	@for shot in $(SHOTS); do \
	  echo "docs/$$shot.png"; \
	  $(BUILD)/tessery -C $(BUILD)/shots/art --script $(CURDIR)/docs/shots/$$shot.txt \
	    --shots $(CURDIR)/$(BUILD)/shots >/dev/null || exit 1; \
	  convert $(BUILD)/shots/$$shot.png -filter point -resize '1600x1200!' -strip \
	    -define png:exclude-chunks=date,time PNG8:docs/$$shot.png || exit 1; \
	done

# The libFuzzer harnesses need clang; they build in a tree of their own.
fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DTESSERY_FUZZ=ON
	cmake --build $(BUILD)-fuzz

clean:
	rm -rf $(BUILD) $(BUILD)-fuzz
