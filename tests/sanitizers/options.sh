# Sanitizer settings shared by scripts/test-sanitizers.sh and scripts/fuzz.sh (sourced).
# Every report fails the run: UndefinedBehaviorSanitizer halts on the first, ASan and
# LeakSanitizer end the process with an error, ThreadSanitizer's exit code turns non-zero.
# Reports that come from the framework or system libraries are suppressed by the files
# beside this one, each line with its reason.
sanitizer_files="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$sanitizer_files/ubsan.supp"
export LSAN_OPTIONS="suppressions=$sanitizer_files/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="suppressions=$sanitizer_files/tsan.supp:second_deadlock_stack=1:print_suppressions=0"
