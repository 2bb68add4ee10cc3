// The Tesseract library where there is dlopen: by its file name, from the system's library
// path.
#include "platform/tesseract_library.h"

#include <dlfcn.h>

namespace tw::platform::tesseract_library {

namespace {

// Tesseract built with OpenMP runs its parallel loops on a team of threads; on a small
// screenshot and a busy two-core machine the team costs several times the work it shares.
// With no active parallel level every such loop runs on the calling thread alone. Looked up
// in the library's own dependencies, as only some builds use OpenMP.
void run_parallel_loops_on_the_caller(Handle library) {
    using SetLevels = void (*)(int);
    if (void* symbol = dlsym(library, "omp_set_max_active_levels")) {
        reinterpret_cast<SetLevels>(symbol)(0);
    }
}

} // namespace

Handle open(std::string& why) {
    Handle library = dlopen(TW_TESSERACT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        why = error ? error : "unknown error";
        return nullptr;
    }
    run_parallel_loops_on_the_caller(library);
    return library;
}

void* find(Handle library, const char* name) {
    return dlsym(library, name);
}

void close(Handle library) {
    dlclose(library);
}

} // namespace tw::platform::tesseract_library
