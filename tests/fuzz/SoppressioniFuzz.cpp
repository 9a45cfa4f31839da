// Leak checker settings of every fuzz target: objects the program keeps for
// the life of the process (freed only when the host unloads it), and the
// libraries' own for the life of the process (Qt's, fontconfig's font cache
// under the drawing of texts, unixODBC's), are no leak.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:sorvi::GetTraduttore\n"
           "leak:libQt6\n"
           "leak:libfontconfig\n"
           "leak:libodbc\n";
}
