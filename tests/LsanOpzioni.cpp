// Leak checker options of every test program: the suppressions of libraries
// that keep their allocations for the life of the process. Used only when the
// program is built with the sanitizers; LSAN_OPTIONS in the environment still wins.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "suppressions=" SORVI_SOURCE_DIR "/tests/lsan.supp";
}
