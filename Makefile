# The project's commands. Each installs what is missing first.
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
CMAKE := cmake -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

.PHONY: deps test tsan demo screens bench fuzz fuzz-targets fuzz-check format format-check \
  check-layers clean

deps:
	@scripts/install-deps.sh

build/asan/build.ninja: CMakeLists.txt | deps
	$(CMAKE) -S . -B build/asan -DPORCHLIGHT_SANITIZE=address

build/tsan/build.ninja: CMakeLists.txt | deps
	$(CMAKE) -S . -B build/tsan -DPORCHLIGHT_SANITIZE=thread

build/release/build.ninja: CMakeLists.txt | deps
	$(CMAKE) -S . -B build/release

# Line tables and -O1, as the sanitizer builds: a fuzz build compiles in about half the time,
# and a finding still has its file and line.
build/fuzz/build.ninja: CMakeLists.txt | deps
	CC=clang-16 CXX=clang++-16 $(CMAKE) -S . -B build/fuzz -DPORCHLIGHT_FUZZ=ON \
	  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"

# AddressSanitizer + UBSan build, run with a PulseAudio null sink and an Xvfb display. It also
# compiles the benchmarks, the screens and the fuzz programs, whose seeds run as tests. Its tests
# wait on timers and loopback part of the time: twice as many as cores finish a tenth sooner.
test: deps build/asan/build.ninja
	cmake --build build/asan -j $(JOBS)
	scripts/test-env.sh ctest --test-dir build/asan --output-on-failure -j $$(($(JOBS) * 2)) || \
	  { scripts/test-failures build/asan; exit 1; }

# Thread sanitizer over the labels whose code runs threads; it builds only their test
# executables (<label>_tests, once the folder has them, and those named below) and the sanitizer
# probe (scripts/tsan.supp says what the runs ignore and why). Twice as many tests as cores, as
# for the address checks: on two cores its tests took 641 s so, 773 s one to a core. Left out,
# each for a reason the sanitizer cannot see past yet:
#   DoorbellCall, FreedesktopNotifications, NetworkManagerWifiName: a private D-Bus daemon started
#     with QProcess (whose child shares the parent's memory and leaves the sanitizer's own state
#     broken: "starting new threads after multi-threaded fork"), and Qt D-Bus hands messages over
#     under libdbus locks it sees only in part.
#   SecretStoreTest, SessionKeyring: a private D-Bus daemon too, and gnome-keyring's Secret
#     Service reached through libsecret's own D-Bus thread in glib, which the sanitizer does not
#     see into.
#   LiveScreen.AFullDisk…, Saver.APictureOnAFullDisk…, ImageFile.OnAFullDisk…: each runs itself
#     again in a mount namespace of its own through QProcess (the disk it fills is a small
#     tmpfs), as above.
TSAN_LABELS := platform platform_services link media media_audio media_view call_screen \
  image_cache devices media_library lock_keys shell events onboarding account friends live \
  settings
TSAN_EXTRA_TARGETS := events_player_tests
TSAN_SKIP := DoorbellCall|shell_doorbell_call_on_x_display|FreedesktopNotificationsTest|\
  NetworkManagerWifiName|SecretStoreTest|SessionKeyring|LiveScreen.AFullDisk|\
  Saver.APictureOnAFullDisk|ImageFile.OnAFullDisk
tsan: deps build/tsan/build.ninja
	targets="tsan_probe $(TSAN_EXTRA_TARGETS)"; for label in $(TSAN_LABELS); do \
	  if grep -q "^build $${label}_tests: phony" build/tsan/build.ninja; then targets="$$targets $${label}_tests"; fi; \
	done; cmake --build build/tsan -j $(JOBS) --target $$targets
	scripts/test-env.sh ctest --test-dir build/tsan --output-on-failure -j $$(($(JOBS) * 2)) \
	  -L '^($(subst $(eval) ,|,$(TSAN_LABELS)))$$' -E '$(subst $(eval) ,,$(TSAN_SKIP))' || \
	  { scripts/test-failures build/tsan; exit 1; }

# Builds only what the walk runs: the app and the simulated world, not every test and benchmark.
demo: deps build/release/build.ninja
	@start=$$(date +%s); cmake --build build/release -j $(JOBS) --target porchlight devsim && \
	  echo "demo: built in $$(( $$(date +%s) - start )) s"
	scripts/demo.sh build/release

# On an X display (Xvfb): the live view draws its picture with OpenGL, which the offscreen
# platform lacks.
screens: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target screens
	mkdir -p build/screens
	scripts/test-env.sh env QT_QPA_PLATFORM=xcb build/release/tools/screens/screens build/screens

bench: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target benchmarks
	scripts/test-env.sh scripts/run-benchmarks.sh build/release

# Only the fuzz programs and the libraries they link: the tests, tools and app are not fuzzed.
fuzz-targets: deps build/fuzz/build.ninja
	cmake --build build/fuzz -j $(JOBS) --target fuzz_targets

fuzz: fuzz-targets
	scripts/run-fuzzers.sh build/fuzz $${FUZZ_SECONDS:-30}

# What keeps `make fuzz` compiling without a fuzz build: clang parses the fuzz programs and the
# libraries they link, with the sanitizer tree's definitions and include folders.
fuzz-check: deps build/asan/build.ninja
	cmake --build build/asan -j $(JOBS) --target fuzz_targets
	scripts/clang-syntax-check build/asan

# Registers the release build with this user's desktop: the porchlight:// handler, and autostart
# at login with the window hidden.
.PHONY: install-desktop
install-desktop: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target porchlight
	scripts/install-desktop.sh build/release/src/app/porchlight

format: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails, listing them, when files drift from .clang-format; `make format` fixes them. One run over
# all files: a process per file took minutes on two cores.
format-check: deps
	@out=$$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror 2>&1) && exit 0; \
	drift=$$(echo "$$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u); \
	echo "format-check: these files drift from .clang-format (make format fixes them):"; \
	echo "$${drift:-$$out}"; exit 1

# Fails when a library links or includes a folder added after its own in CMakeLists.txt, or
# folders include each other; configures build/layers for it, builds nothing.
check-layers: deps
	scripts/check-layers

clean:
	rm -rf build
