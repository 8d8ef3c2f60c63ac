/*
 * Finds the running program's folder, loads a module by a path relative to it and returns the
 * address of one symbol, or null with the reason in error.
 */
#include "platform/shared_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace zd::platform {

namespace {

// The running program's own folder, through the link the kernel keeps to it; empty if unknown.
std::string ProgramFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    // readlink writes no terminating zero, so the length it returns bounds the string.
    std::string s(path, static_cast<std::size_t>(n));
    std::size_t slash = s.rfind('/');
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

}  // namespace

void* LoadFromModuleBesideProgram(const std::string& relative_path, const char* symbol,
                                  std::string& error) {
    std::string folder = ProgramFolder();
    if (folder.empty()) {
        error = "the folder of this program cannot be found (/proc/self/exe)";
        return nullptr;
    }
    std::string path = folder + relative_path;
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load and not a later
    // call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : path + ": cannot be loaded";
        return nullptr;
    }
    void* address = dlsym(module, symbol);
    if (address == nullptr) {
        error = path + ": has no " + symbol;
        // Closed only on failure: on success the handle stays open, which keeps the returned
        // address valid.
        dlclose(module);
    }
    return address;
}

}  // namespace zd::platform
