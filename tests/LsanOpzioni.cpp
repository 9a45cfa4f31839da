// Leak checker options of every test program: the suppressions of libraries
// that keep their allocations for the life of the process. Used only when the
// program is built with the sanitizers; LSAN_OPTIONS in the environment still wins.
//
// intercept_tls_get_addr=0: this compiler's runtime takes some dynamic TLS
// blocks of today's glibc for blocks with an old header and reads a bogus
// range from them; the leak checker's tracer then crashes at exit now and
// then ("Tracer caught signal 11"), which says nothing about the program.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "suppressions=" SORVI_SOURCE_DIR "/tests/lsan.supp:intercept_tls_get_addr=0";
}
