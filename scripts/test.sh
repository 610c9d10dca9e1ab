#!/usr/bin/env bash
# Installs what is missing, builds and runs every test with CTest.
#   scripts/test.sh             the normal build (build/)
#   scripts/test.sh --sanitize  the AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/),
#                               each test program run whole in one process
#   --build-only (after --sanitize, if given) builds and runs no test.
# Further arguments go to CMake (CI builds without the benchmark programs: -DVEK_BUILD_BENCH=OFF).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
sanitize=0 build_only=0
if [ "${1:-}" = "--sanitize" ]; then sanitize=1; shift; fi
if [ "${1:-}" = "--build-only" ]; then build_only=1; shift; fi
if [ "$sanitize" = 1 ]; then
  export BUILD_DIR=${BUILD_DIR:-$root/build-asan}
  # The sanitizer build is made with clang (installed with the dependencies): it compiles
  # the unoptimised test programs in about half gcc's time, and the plain build is gcc's,
  # so both compilers see the code. A build folder made before keeps its compiler.
  export CC=${CC:-clang} CXX=${CXX:-clang++}
  # A failed allocation returns null (new throws) as it does without the sanitizer: readers
  # of hostile files must survive sizes no machine has.
  # The leak checker does not follow the dynamic TLS of libraries loaded at run time: under
  # a real X server, the GL driver's entry is misread at exit and the checker's own thread
  # crashes (about one run in four of the player under Xvfb). Not following it can only add
  # reports, never hide one.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:allocator_may_return_null=1:intercept_tls_get_addr=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  # Mesa's and SDL's own leaks are not ours.
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
  # Line tables are what the sanitizers' reports need to name file and line.
  "$root/scripts/build.sh" -DVEK_SANITIZE=ON -DVEK_BUILD_BENCH=OFF -DVEK_TEST_PROGRAMS_WHOLE=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 "$@"
else
  "$root/scripts/build.sh" "$@"
fi
if [ "$build_only" = 1 ]; then exit 0; fi
build=${BUILD_DIR:-$root/build}
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600
