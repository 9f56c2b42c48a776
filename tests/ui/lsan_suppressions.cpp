// Fontconfig keeps its caches for the life of the process (Qt never calls
// FcFini); the leak checker of sanitized builds must not count them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
