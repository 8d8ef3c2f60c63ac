// zdimport on compressed texts: gzip and xz read as the texts they hold (the same book files byte
// for byte as the plain text gives), damaged or cut data and other compressions refused by name,
// with the output folder left unmade. End to end: the real program in a temporary directory.
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

using zd::testkit::Exists;
using zd::testkit::ReadFile;
using zd::testkit::RunResult;
using zd::testkit::TempDir;
using zd::testkit::WriteFile;

// Packs the text in one deflate call. The checks are EXPECT rather than ASSERT because ASSERT
// returns without a value and so cannot stand in a function that returns a string.
std::string Gzip(const std::string& text) {
    z_stream z{};
    // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer instead of
    // its own wrapper.
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound depends on the stream's settings, so it is asked for after the init. With that
    // much room a single Z_FINISH call reaches Z_STREAM_END.
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string Xz(const std::string& text) {
    std::string out(lzma_stream_buffer_bound(text.size()), '\0');
    // The encoder writes from this offset and moves it on, so it must start at 0 and ends as the
    // packed length.
    std::size_t size = 0;
    EXPECT_EQ(lzma_easy_buffer_encode(
                  6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(text.data()),
                  text.size(), reinterpret_cast<std::uint8_t*>(out.data()), &size, out.size()),
              LZMA_OK);
    out.resize(size);
    return out;
}

const std::string kBibleText =
    "Ge1:1 In the beginning God created the heaven and the earth.\n"
    "Ge1:2 And the earth was without form, and void.\n"
    "Ex1:1 Now these are the names of the children of Israel.\n";

// The same three verses in the same two books as kBibleText, so both texts can share the expected
// count and the list of output files.
const std::string kOsis =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<osis xmlns=\"http://www.bibletechnologies.net/2003/OSIS/namespace\"><osisText>\n"
    "<div type=\"book\" osisID=\"Gen\"><chapter osisID=\"Gen.1\">\n"
    "<verse osisID=\"Gen.1.1\">In the beginning God created the heaven and the earth.</verse>\n"
    "<verse osisID=\"Gen.1.2\">And the earth was without form, and void.</verse>\n"
    "</chapter></div><div type=\"book\" osisID=\"Exod\"><chapter osisID=\"Exod.1\">\n"
    "<verse osisID=\"Exod.1.1\">Now these are the names of the children of Israel.</verse>\n"
    "</chapter></div></osisText></osis>\n";

// Runs inside the directory with a bare file name, so messages carry that name and no temporary
// path. The folder "out" is not made beforehand.
RunResult Import(const TempDir& dir, const std::string& file) {
    return zd::testkit::Run(zd::testkit::ProgramPath("zdimport"), {file, "out"}, dir.path());
}

const std::vector<std::string> kOutputs = {"GEN.TXT", "EXO.TXT", "ConBooks.txt", "ZANDORE.DEF"};

TEST(CompressedInput, GzipAndXzGiveTheBookFilesOfThePlainText) {
    struct Form {
        const char* suffix;
        std::string (*pack)(const std::string&);
    };
    const std::vector<Form> forms = {
        {".gz", Gzip},
        {".xz", Xz},
        // Two members one after another, as `cat a.gz b.gz` makes them: one text.
        {".gz",
         [](const std::string& t) {
             // The cut falls at a byte, not at a line: kBibleText has 166 bytes, so the first
             // member ends at byte 83, inside Ge1:2. A reader that stopped after one member would
             // lose the rest of that verse and Ex1:1.
             return Gzip(t.substr(0, t.size() / 2)) + Gzip(t.substr(t.size() / 2));
         }},
        {".xz",
         [](const std::string& t) {
             return Xz(t.substr(0, t.size() / 2)) + Xz(t.substr(t.size() / 2));
         }},
    };
    struct Text {
        const char* name;
        std::string bytes;
        const char* format;  // as the report names it
    };
    for (const Text& text : {Text{"kjv.txt", kBibleText, "verse per line (bible -f)"},
                             Text{"kjv.xml", kOsis, "OSIS"}}) {
        // The uncompressed import is the reference for every form below; if it fails there is
        // nothing to compare with, hence the ASSERT.
        TempDir plain;
        WriteFile(plain / text.name, text.bytes);
        ASSERT_EQ(Import(plain, text.name).exit_code, 0);
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(text.name) + form.suffix);
            // A new directory for each form, so files left by an earlier import cannot satisfy the
            // comparison.
            TempDir dir;
            const std::string name = std::string(text.name) + form.suffix;
            WriteFile(dir / name, form.pack(text.bytes));
            RunResult r = Import(dir, name);
            ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
            EXPECT_EQ(r.err, "");
            // The report keeps the compressed file's name but gives the format of the text inside,
            // as in "kjv.xml.gz: 3 verses, OSIS".
            EXPECT_EQ(r.Row(3), name + ": 3 verses, " + text.format);
            for (const std::string& file : kOutputs) {
                EXPECT_EQ(ReadFile(dir / ("out/" + file)), ReadFile(plain / ("out/" + file)))
                    << file;
            }
        }
    }
}

TEST(CompressedInput, DamagedCutAndOtherFormsAreRefusedByName) {
    const std::string gz = Gzip(kBibleText), xz = Xz(kBibleText);
    std::string gz_check = gz;
    // The trailer is eight bytes, the CRC-32 and then the length. Flipping one bit there leaves
    // the compressed data whole, so only the final check can fail.
    gz_check[gz.size() - 8] ^= 1;  // the CRC-32 of the text
    std::string xz_data = xz;
    xz_data[xz.size() / 2] ^= 0x55;  // inside the compressed block
    struct Case {
        const char* label;
        std::string file, bytes, said;  // said: what stderr says after "zdimport: "
    };
    // Cutting five bytes from the gzip leaves three of its eight trailer bytes: all the text
    // unpacks, yet the file must still be refused.
    const std::vector<Case> cases = {
        {"gzip cut short", "in.txt.gz", gz.substr(0, gz.size() - 5),
         "in.txt.gz: the gzip data ends before its end: the file is cut short"},
        {"xz cut short", "in.txt.xz", xz.substr(0, xz.size() - 5),
         "in.txt.xz: the xz data ends before its end: the file is cut short"},
        {"gzip check", "in.txt.gz", gz_check,
         "in.txt.gz: the gzip data is damaged (zlib: incorrect data check)"},
        {"xz data", "in.txt.xz", xz_data,
         "in.txt.xz: the xz data is damaged (liblzma: corrupt data)"},
        {"bzip2", "in.txt.bz2", "BZh91AY&SY\x01\x02\x03",
         "in.txt.bz2 is compressed with bzip2, which zdimport does not read; unpack it first "
         "(bunzip2 -k in.txt.bz2) or give it as gzip or xz"},
        {"zstd", "in.txt.zst", "\x28\xB5\x2F\xFD\x04\x00",
         "in.txt.zst is compressed with zstd, which zdimport does not read; unpack it first "
         "(zstd -d in.txt.zst) or give it as gzip or xz"},
        {"zip", "in.zip", "PK\x03\x04\x14\x00",
         "in.zip is a zip archive, which zdimport does not read; unpack it first (unzip in.zip) "
         "or give it as gzip or xz"},
        // Far more text than any Bible: the unpacking stops at the limit, not at the end.
        {"a bomb", "in.txt.gz", Gzip(std::string(65 * 1024 * 1024, ' ')),
         "in.txt.gz unpacks to more than 64 MB, far more than any Bible text: is it the right "
         "file?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFile(dir / c.file, c.bytes);
        RunResult r = Import(dir, c.file);
        EXPECT_EQ(r.exit_code, 1);
        // The whole of stderr is compared, so an extra warning or a second message fails the case
        // too.
        EXPECT_EQ(r.err, "zdimport: " + c.said + "; nothing was imported\n");
        // A refusal must come before the output folder is made, even when the damage shows only at
        // the end of the data.
        EXPECT_FALSE(Exists(dir / "out"));
    }
}

}  // namespace
