// An input text read from its start: plain, or compressed with gzip or xz and decompressed as
// it is read (told by its first bytes, whatever its name), so that `zdimport kjv.txt.gz` and
// `kjv.xml.xz` read as the texts they hold. Other compressions and archives (bzip2, zstd, zip,
// 7z, lzip, compress) are refused by name, with the command that unpacks them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zd::importer {

class InputFile {
  public:
    // Opens `name` (a name for the path layer). Throws ImportError when it cannot be opened or
    // read, or is in a compressed form that is not read.
    explicit InputFile(std::string_view name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Fills `buffer` with the next `size` bytes of the text, or fewer only at its end; the count.
    // Throws ImportError on a failed read, or on compressed data that is damaged or cut short.
    std::size_t Read(char* buffer, std::size_t size);

    // "gzip" or "xz", or empty for a plain file.
    std::string_view compression() const;

    class Decoder;  // the decompression of one form

  private:
    std::unique_ptr<Decoder> decoder_;
};

}  // namespace zd::importer
