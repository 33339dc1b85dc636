// The bytes of one input file: a read-only memory mapping of the file, or a
// private copy of bytes handed in from memory. Either way, one contiguous
// view that lives until the FileData is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fbx {

class FileData {
public:
    FileData() = default;
    ~FileData();
    FileData(const FileData&) = delete;
    FileData& operator=(const FileData&) = delete;

    // False with the reason in `error` when the file cannot be opened or read.
    [[nodiscard]] bool map(const std::string& fileName, std::string& error);
    void copy(const void* data, std::size_t size);

    // Lets the pages wholly inside [offset, offset + length) go from memory
    // when they are a file mapping; reading them again reads the file again.
    void dropPages(std::uint64_t offset, std::uint64_t length) const;

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void release();

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;
    std::vector<std::uint8_t> copy_;
};

}  // namespace fbx
