# The two set-up commands of the README: `make run` and `make test`.
# Both install what they need first (Debian packages through apt-get).

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all deps build run test bench fuzz package format clean windows-deps windows windows-test windows-sources

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

run: build
	@scripts/run-gui build/default/app/ravelin

# The whole suite, then the widget-free libraries and their tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
test: build
	@QT_QPA_PLATFORM=offscreen ctest --preset default -j $(JOBS)
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)
	@QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --preset sanitize -j $(JOBS)

bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@scripts/run-bench build/bench

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/run-fuzz build/fuzz $(FUZZ_SECONDS)

# The Debian package, build/default/ravelin_<version>_<arch>.deb.
package: build
	@cd build/default && cpack -G DEB

# Windows: ravelin.exe cross-built with MinGW-w64 against the Windows SDK (Qt, libcurl;
# unpacked from ../shared/windows-sdk or built by scripts/build-windows-sdk) and the
# formats layer (libarchive, GMime, libgsf, poppler; scripts/build-windows-formats, the
# same way), then build/windows/Ravelin-<version>-win64.zip and Ravelin-<version>-setup.exe.
WINDOWS_ENV = RAVELIN_WINDOWS_SDK="$$(scripts/build-windows-sdk --prefix)" \
  RAVELIN_WINDOWS_FORMATS="$$(scripts/build-windows-formats --prefix)"

windows-deps:
	@scripts/install-windows-deps
	@scripts/build-windows-sdk
	@scripts/build-windows-formats

windows: windows-deps
	@$(WINDOWS_ENV) cmake --preset windows >/dev/null
	@$(WINDOWS_ENV) cmake --build --preset windows -j $(JOBS)
	@$(WINDOWS_ENV) scripts/package-windows build/windows

# The corresponding source of the Windows copy (the program's and every Debian source
# package its libraries are built from), build/windows/Ravelin-<version>-sources.tar.
windows-sources: windows
	@scripts/windows-sources build/windows

# The widget-free tests under Wine, ravelin-extract.exe against the Linux build, and
# the installed program under Wine and Xvfb (its screenshots kept in build/windows/screenshots).
windows-test: windows
	@$(WINDOWS_ENV) cmake --preset windows-test >/dev/null
	@$(WINDOWS_ENV) cmake --build --preset windows-test -j $(JOBS)
	@cmake --preset default >/dev/null
	@cmake --build --preset default --target ravelin-extract -j $(JOBS)
	@$(WINDOWS_ENV) scripts/wine-run --init
	@$(WINDOWS_ENV) ctest --preset windows-test -j $(JOBS)
	@scripts/windows-package-check build/windows
	@$(WINDOWS_ENV) scripts/windows-extract-compare build/default/cli/ravelin-extract build/windows-test/cli/ravelin-extract.exe
	@$(WINDOWS_ENV) scripts/windows-gui-test build/windows build/windows/screenshots

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
