#include "jobs.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "book_text.h"

namespace zd::reliability {

namespace fs = std::filesystem;
using testkit::ReadFile;
using testkit::RunOptions;
using testkit::RunResult;
using testkit::WriteFile;

namespace {

std::vector<std::string> g_launcher;

// testkit::Run for the program under test, through the launcher when one is set.
RunResult Launch(const std::string& program, const std::vector<std::string>& args,
                 const std::string& cwd, const RunOptions& options) {
    if (g_launcher.empty()) return testkit::Run(program, args, cwd, options);
    std::vector<std::string> all(g_launcher.begin() + 1, g_launcher.end());
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    return testkit::Run(g_launcher.front(), all, cwd, options);
}

using Files = std::map<std::string, std::string>;  // name in a folder -> bytes

// Every plain file directly in `dir`.
Files ReadFolder(const std::string& dir) {
    Files files;
    if (!fs::is_directory(dir)) return files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? ReadFile(entry.path().string()) : "(not a plain file)";
    }
    return files;
}

void WriteFolder(const std::string& dir, const Files& files) {
    testkit::MakeDir(dir);
    for (const auto& [name, bytes] : files) WriteFile(dir + "/" + name, bytes);
}

void Empty(const std::string& root) {
    fs::remove_all(root);
    testkit::MakeDir(root);
}

std::string Describe(const std::string& name, const std::string& bytes) {
    return name + " (" + std::to_string(bytes.size()) + " bytes)";
}

// A master's record never names another master than the one at its name: none, an empty one
// (the program stopped or was killed between the two), or the record of the master there.
std::string RecordFault(const std::string& dir, const std::string& master) {
    const std::string record = ReadFile(dir + "/" + master + ".zd-record");
    if (record.empty() || record == testkit::RecordOf(ReadFile(dir + "/" + master))) return "";
    return master + ".zd-record does not name the master at " + master;
}

// Bytes that differ from block to block, so a lost, doubled or moved block shows.
std::string Pattern(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<char>(seed >> 24);
    }
    return bytes;
}

RunResult Checked(const RunResult& run, const std::string& what) {
    if (run.exit_code != 0) {
        throw std::runtime_error(what + " failed without a fault: exit " +
                                 std::to_string(run.exit_code) + "\n" + run.out + run.err);
    }
    return run;
}

// ---------------------------------------------------------------------------------------------
// zdbuild: books 3 and 4 built first (the master before), then books 1 and 2 into it. Book 1
// has 3,400 words, more than one run of 3,120 records, so the second build merges three runs.

const char* const kBookFiles[] = {"GEN.TXT", "EXO.TXT", "LEV.TXT", "NUM.TXT"};

std::string BookText(int book, int words) {
    std::uint32_t seed = 977u * static_cast<std::uint32_t>(book);
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffff;
    };
    std::string text;
    int verse = 0;
    for (int n = 0; n < words; ++n) {
        if (n % 9 == 0) {
            ++verse;
            text += testkit::Verse(1 + verse / 100, 1 + verse % 100);
        }
        std::string word;
        int length = 1 + static_cast<int>(next() % 9);
        for (int c = 0; c < length; ++c)
            word += static_cast<char>('a' + next() % (c == 0 ? 26 : 5));
        text += word + (n % 11 == 10 ? ".\r\n" : " ");
    }
    return text;
}

// The four books that zdbuild and zdtally work on: book 1 big enough for two runs.
void LayBooks(const std::string& root) {
    Empty(root);
    testkit::MakeDir(root + "/work");
    testkit::MakeDir(root + "/c/BIBLE");
    const int words[] = {3400, 300, 250, 200};
    for (int k = 0; k < 4; ++k) {
        WriteFile(root + "/c/BIBLE/" + kBookFiles[k], BookText(k + 1, words[k]));
    }
}

// With `first_build`, no master exists before: the build of books 1 and 2 makes the first one,
// and a stop must leave either no master or the one after a run.
class BuildJob : public Job {
  public:
    BuildJob(const std::string& root, bool first_build) : first_build_(first_build) {
        LayBooks(root);
        Checked(Build(root, 3, 4, {}), "zdbuild 3 4");
        before_ = first_build ? kNoMaster : Master(root);
        Prepare(root);
        Checked(Build(root, 1, 2, {}), "zdbuild 1 2");
        after_ = Master(root);
        // The masters between the runs: the kth rename is made to fail, which stops the build
        // with the master as the renames before it left it.
        states_ = {before_, after_};
        std::string hit = root + ".hit";
        for (int k = 1; k < 100; ++k) {
            Prepare(root);
            RunOptions options;
            options.env = {{"ZANDORE_FAULT_OPS", "rename"},
                           {"ZANDORE_FAULT_AT", std::to_string(k)},
                           {"ZANDORE_FAULT_HIT", hit}};
            fs::remove(hit);
            Build(root, 1, 2, options);
            if (!testkit::Exists(hit)) break;
            states_.push_back(Master(root));
        }
        fs::remove(hit);
        if (before_.empty() || after_ == before_ || states_.size() < (first_build ? 4u : 5u)) {
            throw std::runtime_error("the zdbuild fixture does not merge several runs");
        }
    }
    std::string Name() const override { return first_build_ ? "zdbuild-first" : "zdbuild"; }
    void Prepare(const std::string& root) const override {
        LayBooks(root);
        if (!first_build_) WriteFile(root + "/c/BIBLE/ZANDORE.KJV", before_);
    }
    RunResult Run(const std::string& root, RunOptions options) const override {
        return Build(root, 1, 2, std::move(options), Launch);
    }
    std::string DataFolder() const override { return "c/BIBLE"; }
    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs;
        for (const char* name : kBookFiles) inputs.push_back(std::string("c/BIBLE/") + name);
        return inputs;
    }
    std::string Done(const std::string& root) const override {
        return Master(root) == after_
                   ? ""
                   : Describe("the master", Master(root)) + " is not the new one";
    }
    std::string Safe(const std::string& root) const override {
        std::string master = Master(root);
        if (std::find(states_.begin(), states_.end(), master) != states_.end()) return "";
        return Describe("the master", master) +
               " is neither the one before, nor the one after a run";
    }

  private:
    // The master's bytes, or kNoMaster when there is none (an empty file is not "none").
    static constexpr const char* kNoMaster = "(no master)";
    static std::string Master(const std::string& root) {
        std::string path = root + "/c/BIBLE/ZANDORE.KJV";
        return testkit::Exists(path) ? ReadFile(path) : kNoMaster;
    }
    static RunResult Build(const std::string& root, int first, int last, RunOptions options,
                           decltype(&Launch) run = testkit::Run) {
        options.env["ZANDORE_DRIVE_C"] = root + "/c";
        options.timeout_seconds = 60;
        return run(testkit::ProgramPath("zdbuild"), {std::to_string(first), std::to_string(last)},
                   root + "/work", options);
    }

    const bool first_build_;
    std::string before_, after_;
    std::vector<std::string> states_;
};

// zdtally writes nothing but a "Garbage" line for a bad byte: what it must get right is the
// count, and never show one after a failure.
class TallyJob : public Job {
  public:
    explicit TallyJob(const std::string& root) {
        LayBooks(root);
        RunResult run = Checked(Run(root, {}), "zdtally");
        result_ = run.Row(18);
        if (result_.rfind("Word ", 0) != 0)
            throw std::runtime_error("no zdtally result: " + run.out);
    }
    std::string Name() const override { return "zdtally"; }
    void Prepare(const std::string& root) const override { LayBooks(root); }
    RunResult Run(const std::string& root, RunOptions options) const override {
        options.env["ZANDORE_DRIVE_C"] = root + "/c";
        options.timeout_seconds = 60;
        RunResult run =
            Launch(testkit::ProgramPath("zdtally"), {"ab", "1", "4"}, root + "/work", options);
        WriteFile(root + "/work/result", run.Row(18));  // the result line, for Done and Safe
        return run;
    }
    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs;
        for (const char* name : kBookFiles) inputs.push_back(std::string("c/BIBLE/") + name);
        return inputs;
    }
    std::string DataFolder() const override { return "work"; }
    // Judged by the screen: the last run's result line, kept by Run.
    std::string Done(const std::string& root) const override {
        std::string shown = ReadFile(root + "/work/result");
        return shown == result_ ? ""
                                : "the count shown is \"" + shown + "\", not \"" + result_ + "\"";
    }
    std::string Safe(const std::string& root) const override {
        std::string shown = ReadFile(root + "/work/result");
        return shown.empty() ? "" : "a count is shown after a failure: " + shown;
    }

  private:
    std::string result_;
};

// ---------------------------------------------------------------------------------------------
// zdconv: a version 2 file of about 70 KB (three blocks in, three out) over an older output.

class ConvertJob : public Job {
  public:
    explicit ConvertJob(const std::string&) {
        // Words in ascending order, each with 1 to 12 references; version 2 puts 188 on each
        // book byte, version 3 frames each entry with 255 and 254 and ends with one 0.
        std::uint32_t seed = 4242;
        for (int i = 0; i < 3000; ++i) {
            std::string word = {static_cast<char>('a' + i / 676),
                                static_cast<char>('a' + i / 26 % 26),
                                static_cast<char>('a' + i % 26)};
            word += std::string(static_cast<std::size_t>(i % 5), 'x');
            v3_ += '\xff' + word + '\xfe';
            v2_ += word;
            seed = seed * 1103515245u + 12345u;
            int refs = 1 + static_cast<int>((seed >> 16) % 12);
            for (int r = 0; r < refs; ++r) {
                int book = 1 + (i + r) % 66, chapter = 1 + r % 50, verse = 1 + (i * 7 + r) % 176;
                v3_ +=
                    {static_cast<char>(book), static_cast<char>(chapter), static_cast<char>(verse)};
                v2_ += {static_cast<char>(book + 188), static_cast<char>(chapter),
                        static_cast<char>(verse)};
            }
        }
        v3_ += '\0';
        if (v2_.size() < 64001) throw std::runtime_error("the zdconv fixture is under two blocks");
    }
    std::string Name() const override { return "zdconv"; }
    // An older file stands at the output's name: a conversion that stops must leave it.
    void Prepare(const std::string& root) const override {
        Empty(root);
        WriteFile(root + "/OLD.KJV", v2_);
        WriteFile(root + "/NEW.KJV", kOlderOutput);
    }
    RunResult Run(const std::string& root, RunOptions options) const override {
        options.max_file_bytes = 32LL << 20;  // a conversion that runs away meets a full disk
        options.timeout_seconds = 60;
        RunResult run =
            Launch(testkit::ProgramPath("zdconv"), {"OLD.KJV", "NEW.KJV"}, root, options);
        last_exit_ = run.exit_code;
        return run;
    }
    std::string DataFolder() const override { return "."; }
    std::vector<std::string> Inputs() const override { return {"OLD.KJV"}; }
    std::string Done(const std::string& root) const override {
        Files files = ReadFolder(root);
        if (files.size() != 3)
            return "files besides the input, the output and its record were left";
        if (files["NEW.KJV"] != v3_)
            return Describe("NEW.KJV", files["NEW.KJV"]) + " is not the conversion";
        // Its record, or an empty one where the record could not be written (no failure).
        const std::string& record = files["NEW.KJV.zd-record"];
        return record.empty() || record == testkit::RecordOf(v3_)
                   ? ""
                   : "NEW.KJV.zd-record is not the record of the conversion";
    }
    // A stop with the program's own message (exit 1) comes before the rename: the older file,
    // byte for byte, and no temporary file. A run-time error report may come after it (the sync of
    // the folder), a kill anywhere: the older file or the whole conversion; only a kill may leave
    // ZDCONV.$$$, holding part of the conversion.
    std::string Safe(const std::string& root) const override {
        const bool killed = last_exit_ == 128 + SIGKILL;
        if (std::string fault = RecordFault(root, "NEW.KJV"); !fault.empty()) return fault;
        for (const auto& [name, bytes] : ReadFolder(root)) {
            if (name == "OLD.KJV" || name == "NEW.KJV" || name == "NEW.KJV.zd-record") continue;
            if (name != "ZDCONV.$$$") return name + " was left";
            if (!killed) return "ZDCONV.$$$ was left after a stop";
            if (bytes.size() > v3_.size() || v3_.compare(0, bytes.size(), bytes) != 0) {
                return Describe(name, bytes) + " is not part of the conversion";
            }
        }
        std::string out = ReadFile(root + "/NEW.KJV");
        if (out == kOlderOutput) return "";
        if (last_exit_ == 1) {
            return Describe("NEW.KJV", out) + " is not the older file after a stop";
        }
        if (out == v3_) return "";
        return Describe("NEW.KJV", out) + " is neither the older file nor the conversion";
    }

  private:
    static constexpr const char* kOlderOutput = "an older concordance";
    std::string v2_, v3_;
    mutable int last_exit_ = 0;  // of the last Run, for Safe
};

// ---------------------------------------------------------------------------------------------
// zdunload and zdload: 100,000 bytes on disks of 40,000 (one 32,000-byte block a disk, the
// rest on the third), drive A: mapped to the folder "a"; every key wait answered by the end of
// input.

constexpr std::size_t kSetSize = 100000;
constexpr long kDiskSize = 40000;
const std::string kSetData = Pattern(kSetSize, 1);
const std::string kOldMaster = Pattern(70000, 2);

// The set an undisturbed zdunload writes: one block on each of the first two disks, then the
// last 36,000 bytes, which fit the third.
Files DiskSet() {
    return {{"ZANDORE.KJ1", kSetData.substr(0, 32000)},
            {"ZANDORE.KJ2", kSetData.substr(32000, 32000)},
            {"ZANDORE.KJ3", kSetData.substr(64000)}};
}

RunResult RunTransfer(const std::string& program, const std::string& root, RunOptions options) {
    options.env["ZANDORE_DRIVE_A"] = root + "/a";
    options.env.try_emplace("ZANDORE_DISK_SIZE_A", std::to_string(kDiskSize));
    options.timeout_seconds = 60;
    return Launch(testkit::ProgramPath(program), {}, root, options);
}

class UnloadJob : public Job {
  public:
    explicit UnloadJob(const std::string&) {}
    std::string Name() const override { return "zdunload"; }
    // A disk that fails is passed over, so the number of disks may differ; the bytes may not.
    std::string Figures(const RunResult& run) const override {
        for (int r = 1; r <= 25; ++r) {
            if (run.Row(r).rfind("Bytes Transfered", 0) == 0) return run.Row(r);
        }
        return "";
    }
    void Prepare(const std::string& root) const override {
        Empty(root);
        testkit::MakeDir(root + "/a");
        WriteFile(root + "/ZANDORE.KJV", kSetData);
    }
    RunResult Run(const std::string& root, RunOptions options) const override {
        return RunTransfer("zdunload", root, std::move(options));
    }
    std::string DataFolder() const override { return "a"; }
    std::vector<std::string> Inputs() const override { return {"ZANDORE.KJV"}; }
    // A disk that fails is passed over and its block written on the next, so the set may
    // differ from the undisturbed one: it must hold the source in whole blocks, and load back.
    std::string Done(const std::string& root) const override {
        Files disks = ReadFolder(root + "/a");
        std::string joined;
        for (std::size_t k = 1; k <= disks.size(); ++k) {
            auto it = disks.find("ZANDORE.KJ" + std::to_string(k));
            if (it == disks.end()) return "the disk files are not ZANDORE.KJ1 onwards";
            if (k < disks.size() && it->second.size() % 32000 != 0)
                return it->first + " ends in a part block";
            joined += it->second;
        }
        if (joined != kSetData) return "the disks do not hold the source";
        RunResult load =
            testkit::Run(testkit::ProgramPath("zdload"), {"A:ZANDORE.KJV", "CHECK.KJV"}, root,
                         {.env = {{"ZANDORE_DRIVE_A", root + "/a"}}});
        std::string loaded = ReadFile(root + "/CHECK.KJV");
        std::filesystem::remove(root + "/CHECK.KJV");
        if (load.exit_code != 0 || loaded != kSetData)
            return "the set does not load back\n" + load.out;
        return "";
    }
    // Disk files are new; a stopped unload says to start over.
    std::string Safe(const std::string&) const override { return ""; }
};

class LoadJob : public Job {
  public:
    explicit LoadJob(const std::string&) {}
    std::string Name() const override { return "zdload"; }
    void Prepare(const std::string& root) const override {
        Empty(root);
        WriteFolder(root + "/a", DiskSet());
        WriteFile(root + "/ZANDORE.KJV", kOldMaster);
    }
    RunResult Run(const std::string& root, RunOptions options) const override {
        return RunTransfer("zdload", root, std::move(options));
    }
    std::string DataFolder() const override { return "."; }
    std::vector<std::string> Inputs() const override {
        std::vector<std::string> inputs;
        for (const auto& [name, bytes] : DiskSet()) inputs.push_back("a/" + name);
        return inputs;
    }
    std::string Done(const std::string& root) const override {
        Files top = ReadFolder(root);
        if (top.size() != 3 || !top.count("a"))
            return "files besides the target and its record were left behind";
        std::string target = ReadFile(root + "/ZANDORE.KJV");
        if (target != kSetData) return Describe("ZANDORE.KJV", target) + " is not the set's file";
        // Its record, or an empty one where the record could not be written (no failure).
        const std::string& record = top["ZANDORE.KJV.zd-record"];
        return record.empty() || record == testkit::RecordOf(kSetData)
                   ? ""
                   : "ZANDORE.KJV.zd-record is not the record of the set's file";
    }
    std::string Safe(const std::string& root) const override {
        if (std::string fault = RecordFault(root, "ZANDORE.KJV"); !fault.empty()) return fault;
        std::string target = ReadFile(root + "/ZANDORE.KJV");
        if (target == kOldMaster || target == kSetData) return "";
        return Describe("ZANDORE.KJV", target) +
               " is neither the old concordance nor the loaded one";
    }
};

// ---------------------------------------------------------------------------------------------
// zdimport: an import of Genesis and Exodus in "out", then an import of Genesis, Leviticus and
// Numbers over it.

std::string VerseLines(const std::string& abbrev, int chapters, int seed) {
    std::string text;
    std::uint32_t x = static_cast<std::uint32_t>(seed);
    const char* words[] = {"and", "the",    "LORD", "spake", "unto", "Moses", "saying", "children",
                           "of",  "Israel", "God",  "said",  "Let",  "there", "be",     "light"};
    for (int c = 1; c <= chapters; ++c) {
        for (int v = 1; v <= 30; ++v) {
            text += abbrev + std::to_string(c) + ":" + std::to_string(v);
            for (int w = 0; w < 12; ++w) {
                x = x * 1103515245u + 12345u;
                text += std::string(" ") + words[(x >> 16) % 16];
            }
            text += ".\n";
        }
    }
    return text;
}

class ImportJob : public Job {
  public:
    explicit ImportJob(const std::string& root) {
        Empty(root);
        LayInputs(root);
        testkit::MakeDir(root + "/out");
        Checked(Import(root, "in/old.txt", {}), "zdimport old.txt");
        old_ = ReadFolder(root + "/out");
        Prepare(root);
        Checked(Import(root, "in/new.txt", {}), "zdimport new.txt");
        new_ = ReadFolder(root + "/out");
        if (!old_.count("ZANDORE.DEF") || old_ == new_)
            throw std::runtime_error("bad zdimport fixture");
    }
    std::string Name() const override { return "zdimport"; }
    bool UsesScreen() const override { return false; }
    void Prepare(const std::string& root) const override {
        Empty(root);
        LayInputs(root);
        WriteFolder(root + "/out", old_);
    }
    RunResult Run(const std::string& root, RunOptions options) const override {
        return Import(root, "in/new.txt", std::move(options), Launch);
    }
    std::string DataFolder() const override { return "out"; }
    std::vector<std::string> Inputs() const override { return {"in/old.txt", "in/new.txt"}; }
    std::string Done(const std::string& root) const override {
        return ReadFolder(root + "/out") == new_ ? "" : "out does not hold the new import alone";
    }
    // A folder with a ZANDORE.DEF holds one whole import; without it, each file is whole.
    std::string Safe(const std::string& root) const override {
        Files now = ReadFolder(root + "/out");
        for (auto it = now.begin(); it != now.end();) {
            bool part =
                it->first.size() > 5 && it->first.compare(it->first.size() - 5, 5, ".part") == 0;
            it = part ? now.erase(it) : std::next(it);
        }
        if (now.count("ZANDORE.DEF")) {
            return now == old_ || now == new_ ? ""
                                              : "a ZANDORE.DEF beside a mixed or partial import";
        }
        for (const auto& [name, bytes] : now) {
            bool whole = (old_.count(name) && old_.at(name) == bytes) ||
                         (new_.count(name) && new_.at(name) == bytes);
            if (!whole) return Describe(name, bytes) + " is from neither import";
        }
        return "";
    }

  private:
    static void LayInputs(const std::string& root) {
        testkit::MakeDir(root + "/in");
        WriteFile(root + "/in/old.txt", VerseLines("Ge", 3, 1) + VerseLines("Ex", 2, 2));
        WriteFile(root + "/in/new.txt",
                  VerseLines("Ge", 4, 3) + VerseLines("Le", 2, 4) + VerseLines("Nu", 1, 5));
    }
    static RunResult Import(const std::string& root, const std::string& input, RunOptions options,
                            decltype(&Launch) run = testkit::Run) {
        options.timeout_seconds = 60;
        return run(testkit::ProgramPath("zdimport"), {input, "out"}, root, options);
    }

    Files old_, new_;
};

}  // namespace

std::string Job::Figures(const RunResult& run) const {
    std::string rows;
    for (int r = 1; r <= 25; ++r) rows += run.Row(r) + "\n";
    return rows;
}

Launcher::Launcher(std::vector<std::string> prefix) { g_launcher = std::move(prefix); }
Launcher::~Launcher() { g_launcher.clear(); }

const Job& GetJob(const std::string& name, const std::string& root) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<Job>> jobs;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<Job>& job = jobs[name + "@" + root];
    if (!job) {
        if (name == "zdbuild")
            job = std::make_unique<BuildJob>(root, false);
        else if (name == "zdbuild-first")
            job = std::make_unique<BuildJob>(root, true);
        else if (name == "zdtally")
            job = std::make_unique<TallyJob>(root);
        else if (name == "zdconv")
            job = std::make_unique<ConvertJob>(root);
        else if (name == "zdunload")
            job = std::make_unique<UnloadJob>(root);
        else if (name == "zdload")
            job = std::make_unique<LoadJob>(root);
        else if (name == "zdimport")
            job = std::make_unique<ImportJob>(root);
        else
            throw std::invalid_argument("no job " + name);
    }
    return *job;
}

}  // namespace zd::reliability
