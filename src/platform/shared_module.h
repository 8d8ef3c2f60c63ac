// Code loaded only when a run needs it: a shared module installed beside the programs, so that
// a program whose usual work does not need a large library does not pay its loading at start.
#pragma once

#include <string>

namespace zd::platform {

// The address of `symbol` in the shared module at `relative_path`, taken from the folder of the
// running program (so the build folder, an install prefix and the package all work). The module
// stays loaded to the end of the program. Null when it cannot be loaded, with `error` saying why.
void* LoadFromModuleBesideProgram(const std::string& relative_path, const char* symbol,
                                  std::string& error);

}  // namespace zd::platform
