// How the parsers read: bytes in memory are simply there; a file is read
// front to back, with pread, into the document's store, which keeps what
// the document refers to and lets the rest go (large arrays, long number
// lists). Only the parsers' own thread uses it.
#pragma once

#include <cstdint>
#include <string>

#include "fbx/ByteOrder.h"
#include "fbx/Document.h"

namespace fbx {

class FileData;

class FileReader {
public:
    FileReader(const std::uint8_t* data, std::size_t size);
    // `readAhead`: bytes read at once past what is asked for.
    FileReader(const FileData& file, std::size_t readAhead);

    // Starts `document` over these bytes; false with the reason.
    [[nodiscard]] bool start(Document& document, bool binary, ByteOrder order, std::string& error);

    std::size_t size() const { return size_; }
    // Bytes in memory stay there: nothing is ever let go.
    bool keepsAll() const { return file_ == nullptr; }

    // NOTE: reading goes front to back: `offset` is never inside a span let
    // go, and bytes are read from where the last read ended (those before
    // `offset` are kept too).
    // [offset, offset + length) in memory, read first if need be; null with
    // error() when the file could not be read.
    const std::uint8_t* need(std::uint64_t offset, std::uint64_t length);
    // Bytes before this offset are in memory (or let go).
    std::uint64_t loaded() const { return loaded_; }
    // A byte below loaded() that was not let go.
    std::uint8_t byte(std::uint64_t offset) const { return store_[offset - delta_]; }
    const std::uint8_t* at(std::uint64_t offset) const { return store_ + (offset - delta_); }
    // The bytes [from, to) are not kept: those read are given back to the
    // store, those not read yet never are. `newlinesAtFrom` and
    // `newlinesAtTo` count the newlines before each end (ASCII); `extends`:
    // the span goes on the one let go last, which ended at `from`. False,
    // and nothing let go, when everything is kept.
    bool letGo(std::uint64_t from, std::uint64_t to, std::uint64_t newlinesAtFrom = 0, std::uint64_t newlinesAtTo = 0,
               bool extends = false);

    const std::string& error() const { return error_; }

private:
    const FileData* file_ = nullptr;
    const std::uint8_t* memory_ = nullptr;
    std::size_t size_ = 0;
    std::size_t readAhead_ = 0;
    Document* document_ = nullptr;
    std::uint8_t* store_ = nullptr;  // written only when reading a file
    std::uint64_t loaded_ = 0;
    std::uint64_t delta_ = 0;  // file offset - store offset, past the last span let go
    std::string error_;
};

}  // namespace fbx
