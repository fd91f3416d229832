# Sourced by scripts/test and scripts/soak: how the sanitized test programs are run.

# The sanitizer's strndup check reports a read past a server reply inside libxkbcommon-x11 (which Qt's X11
# plugin and our hot keys use), outside our code, and stops every program that opens an X display.
# The runtime's watch on thread-local storage guesses where a loaded library's block of thread storage ends
# from the 16 bytes before it whenever the block starts 16 bytes into a page, as an old C library laid it
# out. This C library puts those blocks on the heap, so the guess reads an allocator header and hands the
# leak checker a range of nonsense: its tracer faulted on it after the tests, wherever the heap happened to
# place such a block. Unwatched, the blocks are still found through each thread's table of them.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_strndup=0:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/Tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

# Writes CTest's resource file with `$1` X sessions to `$2`: the end-to-end suites take one each.
write_sessions() {
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"sessions": [{"id": "0", "slots": %d}]}]}\n' "$1" >"$2"
}
