// The bytes of one input file, read with pread into the reader's own
// buffers: never mapped, so a file that shrinks or changes while it is read
// gives an error, not a signal. Bytes handed in from memory are copied and
// read the same way.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace fbx {

class FileData {
public:
    FileData() = default;
    ~FileData();
    FileData(const FileData&) = delete;
    FileData& operator=(const FileData&) = delete;

    // False with the reason in `error` when the file cannot be opened. The
    // file stays open until the FileData is destroyed.
    [[nodiscard]] bool open(const std::string& fileName, std::string& error);
    void copy(const void* data, std::size_t size);

    // The size when opened.
    std::size_t size() const { return size_; }

    // Reads [offset, offset + length) into `out`; any thread. False with what
    // went wrong (a file now shorter than that, or an I/O error) in `error`,
    // for the caller to say where.
    [[nodiscard]] bool read(std::uint64_t offset, std::size_t length, void* out, std::string& error) const;
    // Whether a read came short: the file lost bytes while it was read.
    bool cutShort() const { return cutShort_.load(std::memory_order_relaxed); }
    // False with what changed when the file's size or modification time is
    // no longer what it was when opened.
    [[nodiscard]] bool unchanged(std::string& error) const;

    // Test seam: called before every read with its range, on the reading
    // thread; may change the file or throw.
    using ReadHook = std::function<void(std::uint64_t offset, std::size_t length)>;
    void setReadHook(ReadHook hook) { hook_ = std::move(hook); }

private:
    void release();

    int fd_ = -1;
    std::size_t size_ = 0;
    timespec modified_{};
    std::vector<std::uint8_t> copy_;
    ReadHook hook_;
    mutable std::atomic<bool> cutShort_{false};
};

}  // namespace fbx
