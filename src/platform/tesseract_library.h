#pragma once

// The Tesseract library (with Leptonica and their own dependencies), loaded at run time. One
// implementation per system, chosen by which file CMake compiles: tesseract_library_posix.cpp
// (dlopen) or win32/win32_tesseract_library.cpp (from the program's own folder). Both know the
// library's file name as TW_TESSERACT_LIBRARY.

#include <string>

namespace tw::platform::tesseract_library {

// A loaded library; null for none.
using Handle = void*;

// Loads the library and quiets what in it would be noisy or slow here. Null, with the reason
// in `why`, when it cannot be loaded.
Handle open(std::string& why);

// The address of an exported function; null when the library has none of that name.
void* find(Handle library, const char* name);

void close(Handle library);

} // namespace tw::platform::tesseract_library
