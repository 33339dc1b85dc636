// Front-to-back reading into the document's store.
#include "fbx/FileReader.h"

#include <algorithm>
#include <cstring>

#include "fbx/FileData.h"

namespace fbx {

FileReader::FileReader(const std::uint8_t* data, std::size_t size) : memory_(data), size_(size) {}

FileReader::FileReader(const FileData& file, std::size_t readAhead)
    : file_(&file), size_(file.size()), readAhead_(readAhead) {}

bool FileReader::start(Document& document, bool binary, ByteOrder order, std::string& error) {
    document_ = &document;
    delta_ = 0;
    if (!file_) {
        // Bytes in memory are viewed in place: loaded_ = size_ means need() never reads, and
        // delta_ stays 0.
        document.reset(memory_, size_, binary, order);
        // Never written: letGo keeps everything in memory.
        store_ = const_cast<std::uint8_t*>(memory_);
        loaded_ = size_;
        return true;
    }
    loaded_ = 0;
    if (!document.resetForFile(size_, binary, order, error)) return false;
    // When reading a file, the store is the document's own buffer, reserved by resetForFile for
    // the bytes it keeps.
    store_ = document.store();
    return true;
}

const std::uint8_t* FileReader::need(std::uint64_t offset, std::uint64_t length) {
    const std::uint64_t end = offset + length;
    if (end > loaded_) {
        if (!file_ || end > size_) {
            error_ = "read past the end of the file";
            return nullptr;
        }
        // Reads from loaded_ up to the larger of `end` and loaded_ + readAhead_, capped at the
        // file size; for example, loaded_ 100, readAhead_ 4096 and need(150, 10) read [100, 4196).
        const std::uint64_t until = std::min<std::uint64_t>(size_, std::max<std::uint64_t>(end, loaded_ + readAhead_));
        if (!file_->read(loaded_, static_cast<std::size_t>(until - loaded_), store_ + (loaded_ - delta_), error_))
            return nullptr;
        loaded_ = until;
        // The document learns the new limit too, so it knows which file bytes are in its store.
        document_->setLoaded(loaded_);
    }
    return store_ + (offset - delta_);
}

bool FileReader::letGo(std::uint64_t from, std::uint64_t to, std::uint64_t newlinesAtFrom, std::uint64_t newlinesAtTo,
                       bool extends) {
    if (!file_ || to <= from) return false;
    // Bytes already read past `to` slide down over [from, to) to keep the store contiguous;
    // otherwise loaded_ jumps to `to`, and the bytes between are never read.
    if (to < loaded_) {
        std::memmove(store_ + (from - delta_), store_ + (to - delta_), static_cast<std::size_t>(loaded_ - to));
    } else {
        loaded_ = to;
        document_->setLoaded(loaded_);
    }
    // For example, letting go [1000, 5000) with delta_ 0 gives delta_ 4000, so file offset 5000
    // maps to store offset 1000.
    delta_ += to - from;
    std::vector<Document::Span>& spans = document_->spans();
    // When extending, the previous call's kept span starting at `from` is dropped, so the span let
    // go before it runs on to `to`.
    if (extends && spans.size() >= 2 && spans.back().offset == from && !spans[spans.size() - 2].kept) {
        spans.pop_back();
    } else {
        spans.push_back(Document::Span{from, 0, newlinesAtFrom, false});
    }
    spans.push_back(Document::Span{to, delta_, newlinesAtTo, true});
    return true;
}

}  // namespace fbx
