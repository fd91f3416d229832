# Sourced by scripts/test and scripts/soak: how the sanitized test programs are run.

# The sanitizer's strndup check reports a read past a server reply inside libxkbcommon-x11 (which Qt's X11
# plugin and our hot keys use), outside our code, and stops every program that opens an X display.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_strndup=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/Tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

# Writes CTest's resource file with `$1` X sessions to `$2`: the end-to-end suites take one each.
write_sessions() {
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"sessions": [{"id": "0", "slots": %d}]}]}\n' "$1" >"$2"
}
