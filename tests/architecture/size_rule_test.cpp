// The house checks itself: no source file over 600 lines, no class over 300 (its body with the
// member functions defined outside it), in src/, tests/, fuzz/ and bench/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testkit.h"

namespace zd::architecture {
namespace {

namespace fs = std::filesystem;

// Both limits are themselves allowed: the checks compare with >, so 600 lines pass and 601 are
// reported.
constexpr int kMaxFileLines = 600;
constexpr int kMaxClassLines = 300;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The cast is needed because std::isalnum is undefined for negative values, which a plain char can
// hold for bytes outside ASCII.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text with comments, preprocessor lines, string and character literals blanked (their line
// ends kept), so that braces and names in them count for nothing.
std::string Code(const std::string& text) {
    // Decisions are read from text and blanks go into out. Both keep the same length and line
    // ends, so one index fits both and Scan can count true line numbers.
    std::string out = text;
    // The check against out.size() lets callers pass an end beyond the text, as an unclosed
    // literal at the end of a file does.
    auto blank = [&out](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < out.size(); ++k) {
            if (out[k] != '\n') out[k] = ' ';
        }
    };
    const std::size_t n = text.size();
    bool line_start = true;
    for (std::size_t i = 0; i < n;) {
        const char c = text[i];
        // Only a # with nothing but blanks before it on its line starts a directive. Without this
        // step the brace of "#define OPEN {" would open a scope that nothing closes.
        if (line_start && c == '#') {  // to the line end, with its continuations
            std::size_t end = i;
            while (end < n && (text[end] != '\n' || (end > 0 && text[end - 1] == '\\'))) ++end;
            blank(i, end);
            i = end;
            continue;
        }
        if (c == '\n') {
            line_start = true;
            ++i;
            continue;
        }
        if (c != ' ' && c != '\t') line_start = false;
        // Comments and literals are each skipped whole, so a // inside a string is never reached
        // as a comment, nor a quote inside a comment as a string.
        if (text.compare(i, 2, "//") == 0) {
            std::size_t end = text.find('\n', i);
            end = end == std::string::npos ? n : end;
            blank(i, end);
            i = end;
        } else if (text.compare(i, 2, "/*") == 0) {
            std::size_t end = text.find("*/", i + 2);
            end = end == std::string::npos ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == 'R' && i + 1 < n && text[i + 1] == '"' &&
                   (i == 0 || !IsWordChar(text[i - 1]) || text[i - 1] == '8' ||
                    text[i - 1] == 'L')) {
            // The closing mark is built from the delimiter: for R"x({ })x" the part before the
            // parenthesis is x, so the search is for )x" and quotes or braces before it do not end
            // the literal.
            const std::size_t open = text.find('(', i + 2);
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            std::size_t end = text.find(close, open);
            end = end == std::string::npos ? n : end + close.size();
            blank(i, end);
            i = end;
        } else if (c == '"' || (c == '\'' && (i == 0 || !IsWordChar(text[i - 1])))) {
            std::size_t end = i + 1;
            while (end < n && text[end] != c && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
            blank(i, end + 1);
            i = end + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// What the check finds in the files of one tree: each file over the limit, each class over it.
class SizeCheck {
  public:
    // The file limit counts the raw text, comments included, while classes are measured on the
    // blanked text. Class totals wait for Findings, because a member function's file may be added
    // before or after the one with the class body.
    void Add(const std::string& shown_name, const std::string& directory, const std::string& text) {
        const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        if (lines > kMaxFileLines) {
            findings_.push_back(shown_name + ": " + std::to_string(lines) + " lines, over " +
                                std::to_string(kMaxFileLines));
        }
        Scan(shown_name, directory, Code(text));
    }

    // Every finding, the classes judged once all their files are in.
    std::vector<std::string> Findings() const {
        std::vector<std::string> found = findings_;
        for (const Body& body : bodies_) {
            // A class without member functions defined outside it has no entry and adds 0. The
            // lookup is by directory and name, so a body and its members are joined only within
            // one directory.
            auto members = members_.find(body.key);
            const int total = body.lines + (members == members_.end() ? 0 : members->second);
            if (total > kMaxClassLines) {
                found.push_back(body.key.second + " (" + body.where +
                                "): " + std::to_string(total) + " lines with its members, over " +
                                std::to_string(kMaxClassLines));
            }
        }
        return found;
    }

  private:
    using Key = std::pair<std::string, std::string>;  // directory, class name with its outer ones
    struct Scope {
        enum Kind { kNamespace, kClass, kFunction, kOther } kind;
        std::string name;  // a class's name, or a member function's class
        int first_line;
    };
    // Bodies are kept in a list, not summed by key, so two local structs of one name in different
    // functions are judged separately.
    struct Body {
        Key key;
        std::string where;  // FILE:LINE
        int lines;
    };

    // Walks the blanked code once, gathering the text before each brace in head. An opening brace
    // classifies that head and pushes a scope; the matching closing brace pops it and records its
    // lines if it is a class or a member function.
    void Scan(const std::string& shown_name, const std::string& directory,
              const std::string& code) {
        // Code has already blanked the "C" of a linkage block, so only extern and blanks are left
        // before its brace.
        static const std::regex kNamespaceHead(R"(^\s*((inline\s+)?namespace\b|extern\s*$))");
        static const std::regex kEnum(R"(\benum\b)");
        // The match must run up to the brace, which keeps "template <class T> struct Foo" from
        // being named T: only Foo is followed by nothing but an optional final and base list.
        static const std::regex kClassHead(
            R"((?:^|[\s>])(?:class|struct|union)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*(?:::[A-Za-z_]\w*)*)(?:\s+final)?\s*(?::[^{]*)?$)");
        static const std::regex kMemberHead(
            R"(((?:[A-Za-z_]\w*::)+)(?:~?[A-Za-z_]\w*|operator.*)$)");
        std::vector<Scope> scopes;
        std::string head;  // the code since the last ;, { or }
        int head_line = 1, line = 1;
        for (const char c : code) {
            if (c == '\n') ++line;
            if (c != '{' && c != '}' && c != ';') {
                // The first character that is not blank fixes where the head starts, so a
                // signature over several lines counts in full but the blanked comment above it
                // does not.
                if (head.find_first_not_of(" \t\n") == std::string::npos && c != ' ' && c != '\t' &&
                    c != '\n') {
                    head_line = line;
                }
                head += c;
                continue;
            }
            if (c == '{') {
                Scope scope{Scope::kOther, "", head_line};
                // Functions are recognised only outside classes and other functions. A method
                // written inside its class already counts in the body's lines, and an if or a loop
                // also has a parenthesis before its brace.
                const bool at_namespace_level =
                    std::all_of(scopes.begin(), scopes.end(),
                                [](const Scope& s) { return s.kind == Scope::kNamespace; });
                std::smatch m;
                if (std::regex_search(head, kNamespaceHead)) {
                    scope.kind = Scope::kNamespace;
                } else if (!std::regex_search(head, kEnum) &&
                           std::regex_search(head, m, kClassHead)) {
                    scope.kind = Scope::kClass;
                    scope.name = m[1];
                    // A nested class gets its outer name, as in A::B, the same form that the head
                    // of A::B::f yields for its members.
                    if (!scopes.empty() && scopes.back().kind == Scope::kClass) {
                        scope.name = scopes.back().name + "::" + scope.name;
                    }
                } else if (at_namespace_level && head.find('(') != std::string::npos) {
                    scope.kind = Scope::kFunction;
                    // Cutting at the first parenthesis drops the parameters and any initializer
                    // list: "Big::Big() : a(1)" becomes "Big::Big", and the prefix without its
                    // last :: gives Big.
                    std::string before = head.substr(0, head.find('('));
                    before.erase(before.find_last_not_of(" \t\n") + 1);
                    if (std::regex_search(before, m, kMemberHead)) {
                        scope.name = m[1].str().substr(0, m[1].length() - 2);
                    }
                }
                scopes.push_back(scope);
            } else if (c == '}' && !scopes.empty()) {
                const Scope scope = scopes.back();
                scopes.pop_back();
                const int lines = line - scope.first_line + 1;
                if (scope.kind == Scope::kClass) {
                    bodies_.push_back({{directory, scope.name},
                                       shown_name + ":" + std::to_string(scope.first_line),
                                       lines});
                } else if (scope.kind == Scope::kFunction && !scope.name.empty()) {
                    // Adds up over functions and files; a new key starts at 0.
                    members_[{directory, scope.name}] += lines;
                }
            }
            head.clear();
        }
    }

    std::vector<std::string> findings_;
    std::vector<Body> bodies_;
    std::map<Key, int> members_;
};

std::vector<std::string> SizeFindings(const fs::path& root,
                                      const std::vector<std::string>& folders) {
    SizeCheck check;
    for (const std::string& folder : folders) {
        // A folder that is absent is passed over without a finding.
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file()) continue;
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp" && ext != ".c") continue;
            check.Add(fs::relative(entry.path(), root).string(),
                      fs::relative(entry.path().parent_path(), root).string(),
                      ReadAll(entry.path()));
        }
    }
    std::vector<std::string> found = check.Findings();
    // Directory iteration has no fixed order, so sorting gives the planted test a list it can
    // compare exactly.
    std::sort(found.begin(), found.end());
    return found;
}

TEST(SizeRule, NoFileOver600LinesNoClassOver300) {
    const std::vector<std::string> found =
        SizeFindings(ZD_SOURCE_DIR, {"src", "tests", "fuzz", "bench"});
    std::string shown;
    for (const std::string& f : found) shown += f + "\n";
    EXPECT_TRUE(found.empty()) << shown
                               << "split them along the lines of what they do (CONTRIBUTING.md)";
}

std::string Lines(int n, const std::string& line) {
    std::string text;
    for (int k = 0; k < n; ++k) text += line + "\n";
    return text;
}

// A tree with one file and one class over the limits, and what must not be taken for code or for
// one class: braces in literals and comments, an enum class, a class at the limit, two local
// structs of one name.
TEST(SizeRule, APlantedLongFileAndLongClassAreFound) {
    testkit::TempDir dir;
    testkit::MakeDir(dir / "src/room");
    testkit::WriteFile(dir / "src/room/long.cpp", Lines(601, "int x;"));
    // 200 lines of body, 2 functions of 56 lines outside it: 312.
    testkit::WriteFile(dir / "src/room/big.h", "class Big {\n" + Lines(198, "  int a;") + "};\n");
    testkit::WriteFile(dir / "src/room/big.cpp",
                       "namespace zd {\nvoid Big::One() {\n" + Lines(54, "  f();") +
                           "}\nBig::Big() : a(1) {\n" + Lines(54, "  f();") + "}\n}\n");
    // 300 lines with its members; braces in a string, a character, a raw string, comments.
    testkit::WriteFile(dir / "src/room/fits.h",
                       "// class Fake {\nstruct Fits {\n  const char* s = \"{{{\";\n"
                       "  char c = '{';\n  const char* r = R\"x({ })x\";\n  /* } { */\n" +
                           Lines(194, "  int b;") + "};\n");
    testkit::WriteFile(dir / "src/room/fits.cpp",
                       "#define OPEN {\nint Fits::Get() const {\n" + Lines(98, "  g();") + "}\n");
    // The enum has 402 lines and each Case 202, so a finding would appear if the enum passed for a
    // class or the two structs were summed to 404. Only the file's 810 lines are reported.
    testkit::WriteFile(dir / "src/room/other.cpp", "enum class E {\n" + Lines(400, "  k,") +
                                                       "};\n" + "void T1() {\n  struct Case {\n" +
                                                       Lines(200, "  int c;") +
                                                       "  };\n}\nvoid T2() {\n  struct Case {\n" +
                                                       Lines(200, "  int c;") + "  };\n}\n");
    EXPECT_EQ(SizeFindings(dir.path(), {"src"}),
              (std::vector<std::string>{
                  "Big (src/room/big.h:1): 312 lines with its members, over 300",
                  "src/room/long.cpp: 601 lines, over 600",
                  "src/room/other.cpp: 810 lines, over 600",
              }));
}

}  // namespace
}  // namespace zd::architecture
