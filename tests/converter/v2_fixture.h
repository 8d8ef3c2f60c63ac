// Fixtures for the zdconv tests: concordances written in both layouts by a small writer of the
// tests' own, so that the expected output never comes from the program under test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "concordance/reader.h"
#include "platform/block_reader.h"

namespace zd::converter_test {

using concordance::ConcordanceEntry;
using platform::MemoryReader;

inline std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Version 3: per entry 255, the word, 254, the references.
inline std::string V3Bytes(const std::vector<ConcordanceEntry>& entries) {
    std::string out;
    for (const ConcordanceEntry& e : entries) {
        out += '\xff';
        out += e.word;
        out += '\xfe';
        out += e.references;
    }
    return out;
}

// Version 2: per entry the word's letters, then each reference with 188 added to its book byte.
inline std::string V2Bytes(const std::vector<ConcordanceEntry>& entries) {
    std::string out;
    for (const ConcordanceEntry& e : entries) {
        out += e.word;
        for (std::size_t i = 0; i < e.references.size(); ++i) {
            auto byte = static_cast<unsigned char>(e.references[i]);
            out += static_cast<char>(i % 3 == 0 ? byte + 188 : byte);
        }
    }
    return out;
}

// What zdconv writes for `entries`: the version 3 bytes and the single 0 byte behind them.
inline std::string Converted(const std::vector<ConcordanceEntry>& entries) {
    return V3Bytes(entries) + '\0';
}

// `count` ascending references from book `book`, chapter 1, verse 1 on, every byte 1 to 253.
inline std::string References(int count, int book = 1) {
    std::string out;
    int chapter = 1, verse = 1;
    for (int i = 0; i < count; ++i) {
        out += static_cast<char>(book);
        out += static_cast<char>(chapter);
        out += static_cast<char>(verse);
        if (++verse > 253) {
            verse = 1;
            if (++chapter > 253) {
                chapter = 1;
                ++book;
            }
        }
    }
    return out;
}

// Every entry of a version 3 file.
inline std::vector<ConcordanceEntry> ReadV3(const std::string& bytes) {
    MemoryReader source(bytes);
    std::vector<ConcordanceEntry> entries;
    ConcordanceEntry entry;
    while (concordance::ReadEntry(source, entry) == concordance::EntryStatus::kEntry)
        entries.push_back(entry);
    return entries;
}

// A deterministic concordance of `count` entries (at most 17,576) in ascending word order: words
// of 3 to 16 letters, 1 to `most_references` references each, so that entry markers and
// references of every phase meet the block boundaries.
inline std::vector<ConcordanceEntry> Varied(int count, int most_references = 7) {
    std::vector<ConcordanceEntry> entries;
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    };
    for (int i = 0; i < count; ++i) {
        // A prefix of three letters that grows with i keeps the words ascending.
        std::string word = {static_cast<char>('a' + i / 676), static_cast<char>('a' + i / 26 % 26),
                            static_cast<char>('a' + i % 26)};
        std::size_t length = 3 + next() % 14;
        while (word.size() < length) word += static_cast<char>('a' + next() % 26);
        entries.push_back(
            {word, References(1 + static_cast<int>(next() % most_references), 1 + i % 66)});
    }
    return entries;
}

}  // namespace zd::converter_test
