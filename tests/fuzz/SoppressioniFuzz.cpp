// Leak checker settings of every fuzz target: objects the program keeps for
// the life of the process (freed only when the host unloads it) are no leak.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:sorvi::GetTraduttore\n"
           "leak:libQt6\n"
           "leak:libodbc\n";
}
