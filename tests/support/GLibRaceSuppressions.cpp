// ThreadSanitizer's built-in suppressions for the test programs that reach the keyring: GLib,
// GIO and libsecret are not built with the sanitizer, and their locks (futexes of their own)
// and slice allocator are invisible to it, so the memory they hand between their threads
// (the D-Bus worker thread and the caller's) looks raced. Only accesses that these libraries
// make themselves are left unchecked; the program's own stay checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so\n"
           "called_from_lib:libgobject-2.0.so\n"
           "called_from_lib:libgio-2.0.so\n"
           "called_from_lib:libsecret-1.so\n";
}
