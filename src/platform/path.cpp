#include "platform/path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/dos_error.h"
#include "platform/text.h"

namespace zd::platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Exists(const std::string& host) {
    struct stat st;
    return ::lstat(host.c_str(), &st) == 0;
}

bool IsDir(const std::string& host) {
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    if (dir.back() == '/') return dir + std::string(name);
    return dir + "/" + std::string(name);
}

// The byte-wise smallest case-insensitive match for `name` in `dir`, else nothing.
std::optional<std::string> FindCaseMatch(const std::string& dir, std::string_view name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return std::nullopt;
    std::optional<std::string> best;
    while (struct dirent* e = ::readdir(d)) {
        std::string_view entry(e->d_name);
        if (SameIgnoringCase(entry, name) && (!best || entry < *best)) best = std::string(entry);
    }
    ::closedir(d);
    if (!best) return std::nullopt;
    return Join(dir, *best);
}

// The host name in `dir` for `name`: the exact name if it exists, else the byte-wise smallest
// case-insensitive match, else nothing.
std::optional<std::string> FindEntry(const std::string& dir, std::string_view name) {
    std::string exact = Join(dir, name);
    if (Exists(exact)) return exact;
    return FindCaseMatch(dir, name);
}

// Directories found by a case-insensitive scan, keyed by the parent and the name as asked. An
// upper-cased DIR= value meets the same few directories on every open (thousands in a build);
// without this each open lists them again. An entry is used only while it is still a directory,
// and only after the exact name has been tried, so an exact match still wins.
// Relative keys hold for one current directory: ChangeDirectory empties the cache.
std::unordered_map<std::string, std::string> directory_cache;

std::optional<std::string> FindDirectory(const std::string& dir, std::string_view name) {
    auto& cache = directory_cache;
    std::string exact = Join(dir, name);
    if (IsDir(exact)) return exact;
    std::string key = dir + '\0' + std::string(name);
    if (auto hit = cache.find(key); hit != cache.end()) {
        if (IsDir(hit->second)) return hit->second;
        cache.erase(hit);
    }
    std::optional<std::string> found = FindEntry(dir, name);
    if (!found || !IsDir(*found)) return std::nullopt;
    cache.emplace(std::move(key), *found);
    return found;
}

// The walk below looks every directory up again, the exact name first, at every open. Most
// names resolve as the last walk did: the directories spelled exactly, or as the cache holds
// them where the exact name is missing. This takes that path on trust and proves it with the
// lookup of the last name: when a host path resolves, each of its directories is one, so each
// step of the walk would have taken the same directory. The exact names that the walk would
// find missing are still tried first. When the proof fails, nothing is decided (nullopt, error
// 0) and the walk runs from the start; `result.error` is set only for the walk's own answer.
std::optional<std::string> QuickResolve(const std::string& base,
                                        const std::vector<std::string_view>& parts, bool for_create,
                                        HostPath& result) {
    if (parts.empty()) return std::nullopt;
    std::string current = base;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string exact = Join(current, parts[i]);
        auto hit = directory_cache.find(current + '\0' + std::string(parts[i]));
        if (hit == directory_cache.end() || IsDir(exact)) {
            current = std::move(exact);
        } else {
            current = hit->second;
        }
    }
    std::string exact = Join(current, parts.back());
    if (Exists(exact)) return exact;
    // Only a directory that resolves proves the steps before; the walk tests it here too.
    if (!current.empty() && !IsDir(current)) return std::nullopt;
    if (std::optional<std::string> found = FindCaseMatch(current, parts.back())) return found;
    if (for_create) return exact;
    result.error = kFileNotFound;
    return std::nullopt;
}

HostPath Resolve(std::string_view dos_name, bool for_create) {
    HostPath result;
    std::string base;
    std::string_view rest = dos_name;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        result.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        std::string var = std::string("ZANDORE_DRIVE_") + result.drive;
        const char* mapped = std::getenv(var.c_str());
        if (mapped == nullptr || *mapped == '\0') {
            result.error = kPathNotFound;
            return result;
        }
        base = mapped;
        rest.remove_prefix(2);
        // X:NAME and X:\NAME both mean NAME in the drive's directory.
        while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    } else if (!rest.empty() && IsSeparator(rest.front())) {
        base = "/";
    }

    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || IsSeparator(rest[i])) {
            if (i > start) parts.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
    }
    bool names_directory = rest.empty() || IsSeparator(rest.back());

    if (!names_directory) {
        if (std::optional<std::string> found = QuickResolve(base, parts, for_create, result)) {
            result.path = std::move(*found);
            return result;
        }
        if (result.error != 0) return result;
    }

    std::string current = base;
    bool current_is_directory = false;  // FindDirectory has just found it to be one
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size() && !names_directory;
        if (!last) {
            std::optional<std::string> found = FindDirectory(current, parts[i]);
            if (!found) {
                result.error = kPathNotFound;
                return result;
            }
            current = *found;
            current_is_directory = true;
            continue;
        }
        if (!current.empty() && !current_is_directory && !IsDir(current)) {
            result.error = kPathNotFound;
            return result;
        }
        std::optional<std::string> found = FindEntry(current, parts[i]);
        if (found) {
            current = *found;
        } else if (for_create) {
            current = Join(current, parts[i]);
        } else {
            result.error = kFileNotFound;
            return result;
        }
    }
    if (current.empty()) current.assign(1, '.');  // the current directory itself
    result.path = current;
    return result;
}

}  // namespace

HostPath ResolveExisting(std::string_view dos_name) { return Resolve(dos_name, false); }

HostPath ResolveForCreate(std::string_view dos_name) { return Resolve(dos_name, true); }

std::optional<std::int64_t> DiskSizeLimit(char drive) {
    if (drive == 0) return std::nullopt;
    std::string var = std::string("ZANDORE_DISK_SIZE_") + drive;
    const char* text = std::getenv(var.c_str());
    if (text == nullptr || *text == '\0') return std::nullopt;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || value < 0) return std::nullopt;
    return value;
}

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

int ChangeDirectory(const std::string& host_path) {
    if (::chdir(host_path.c_str()) != 0) {
        // What is missing here is a directory, as DOS says when it cannot change to one.
        int error = DosErrorFromErrno(errno);
        return error == kFileNotFound ? kPathNotFound : error;
    }
    directory_cache.clear();
    return 0;
}

}  // namespace zd::platform
