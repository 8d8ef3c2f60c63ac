// The KJV's concordance as one web page, opened in a real browser: Debian's chromium, headless.
// The page must load without a console message, have the anchor and the count of a known word in
// the tree the browser built (--dump-dom), and show something (a screenshot that is not one
// colour). Each check is first shown to fail on a page made to fail it. Skipped without
// chromium or without the KJV.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "kjv_dir.h"
#include "testkit.h"

namespace zd::finder {
namespace {

const char* const kChromium = "/usr/bin/chromium";

// Runs chromium headless on `page` with `what` (--dump-dom, --screenshot=...).
testkit::RunResult Chromium(const testkit::TempDir& temp, const std::string& page,
                            const std::vector<std::string>& what) {
    std::vector<std::string> args = {"--headless"};
    if (::geteuid() == 0) args.push_back("--no-sandbox");  // root has no sandbox to enter
    for (const char* flag :
         {"--disable-gpu", "--no-first-run", "--disable-background-networking",
          "--disable-component-update", "--disable-sync", "--enable-logging=stderr", "--v=0"})
        args.emplace_back(flag);
    args.push_back("--user-data-dir=" + (temp / "profile"));
    args.insert(args.end(), what.begin(), what.end());
    args.push_back("file://" + page);
    return testkit::Run(kChromium, args, temp.path(), {.timeout_seconds = 600});
}

// The console messages chromium logged ("INFO:CONSOLE:1] "boom", source: ...").
std::string ConsoleLines(const std::string& log) {
    std::string found;
    std::size_t at = 0;
    while ((at = log.find(":CONSOLE", at)) != std::string::npos) {
        std::size_t start = log.rfind('\n', at), end = log.find('\n', at);
        found += log.substr(start == std::string::npos ? 0 : start + 1,
                            end == std::string::npos ? std::string::npos : end - start) +
                 "\n";
        at = end == std::string::npos ? log.size() : end;
    }
    return found;
}

std::uint32_t Big(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<unsigned char>(s[at + 3]);
}

// The share of a PNG's pixels (8-bit RGB or RGBA, not interlaced) that differ from its most
// common colour; -1 when the file is not such a PNG.
double ShareNotBackground(const std::string& png) {
    if (png.size() < 33 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return -1;
    std::uint32_t width = 0, height = 0;
    int channels = 0;
    std::string compressed;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        std::uint32_t length = Big(png, at);
        std::string type = png.substr(at + 4, 4);
        if (at + 12 + length > png.size()) return -1;
        if (type == "IHDR") {
            width = Big(png, at + 8);
            height = Big(png, at + 12);
            int depth = png[at + 16], colour = png[at + 17], interlace = png[at + 20];
            if (depth != 8 || interlace != 0 || (colour != 2 && colour != 6)) return -1;
            channels = colour == 2 ? 3 : 4;
        } else if (type == "IDAT") {
            compressed += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    if (channels == 0 || width == 0 || height == 0) return -1;
    const std::size_t stride = width * static_cast<std::size_t>(channels);
    std::vector<unsigned char> raw(height * (stride + 1));
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                   compressed.size()) != Z_OK ||
        size != raw.size())
        return -1;
    std::vector<unsigned char> pixels(height * stride), none(stride, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* in = &raw[y * (stride + 1) + 1];
        unsigned char* out = &pixels[y * stride];
        const unsigned char* up = y > 0 ? &pixels[(y - 1) * stride] : none.data();
        const int filter = raw[y * (stride + 1)];
        for (std::size_t x = 0; x < stride; ++x) {
            int a = x >= static_cast<std::size_t>(channels) ? out[x - channels] : 0, b = up[x],
                c = x >= static_cast<std::size_t>(channels) ? up[x - channels] : 0;
            int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            int predictor = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? (pa <= pb && pa <= pc ? a
                                             : pb <= pc           ? b
                                                                  : c)
                                          : 0;
            out[x] = static_cast<unsigned char>(in[x] + predictor);
        }
    }
    std::map<std::uint32_t, std::size_t> colours;
    for (std::size_t i = 0; i < pixels.size(); i += channels)
        ++colours[pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]];
    std::size_t most = 0;
    for (const auto& [colour, n] : colours) most = std::max(most, n);
    const double all = static_cast<double>(width) * height;
    return (all - static_cast<double>(most)) / all;
}

TEST(ReadingBrowser, TheKjvPageOpensInChromiumAndShowsItsWords) {
    if (!testkit::Exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
    testkit::TempDir temp;
    std::string skip, dir = testkit::KjvDir(temp, skip);
    if (dir.empty()) GTEST_SKIP() << skip;

    // The checks first fail where they must: a console message, and a blank page.
    const std::string bad = temp / "bad.html", blank = temp / "blank.html";
    testkit::WriteFile(bad, "<!DOCTYPE html><p>x</p><script>console.error('boom')</script>");
    testkit::WriteFile(blank, "<!DOCTYPE html><title>blank</title>");
    EXPECT_NE(ConsoleLines(Chromium(temp, bad, {"--dump-dom"}).err), "");
    auto blank_shot =
        Chromium(temp, blank, {"--window-size=800,600", "--screenshot=" + (temp / "blank.png")});
    EXPECT_EQ(ShareNotBackground(testkit::ReadFile(temp / "blank.png")), 0.0) << blank_shot.err;

    auto page = testkit::Run(testkit::ProgramPath("zdfind"), {"--book", "--format=html"}, dir);
    ASSERT_EQ(page.exit_code, 0) << page.err;
    const std::string html = temp / "kjv.html";
    testkit::WriteFile(html, page.out);
    std::cout << "  the KJV's page: " << page.out.size() << " bytes\n";
    auto count = testkit::Run(testkit::ProgramPath("zdfind"), {"--count", "lamb"}, dir);
    ASSERT_EQ(count.out, "100\n");

    auto dom = Chromium(temp, html, {"--dump-dom"});
    ASSERT_EQ(dom.exit_code, 0) << dom.err;
    EXPECT_EQ(ConsoleLines(dom.err), "");
    EXPECT_NE(dom.out.find("<section class=\"w\" id=\"w-lamb\"><h3>lamb <small>100 verses</small>"),
              std::string::npos);
    EXPECT_NE(dom.out.find("<a href=\"#w-lamb\">lamb</a>"), std::string::npos);  // the index
    EXPECT_NE(dom.out.find("<mark>Lamb</mark>"), std::string::npos);
    EXPECT_NE(dom.out.find("id=\"excluded\""), std::string::npos);
    for (const char* size : {"--window-size=1280,900", "--window-size=390,844"}) {
        const std::string shot = temp / "kjv.png";
        auto run = Chromium(temp, html, {size, "--screenshot=" + shot});
        EXPECT_EQ(ConsoleLines(run.err), "") << size;
        double share = ShareNotBackground(testkit::ReadFile(shot));
        EXPECT_GT(share, 0.02) << size << ": the screenshot is blank";
        std::cout << "  " << size << ": " << static_cast<int>(share * 100)
                  << "% of the pixels drawn\n";
    }
}

}  // namespace
}  // namespace zd::finder
