// File access of the reader: the whole file is mapped once, read-only.
#include "fbx/FileData.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fbx {

FileData::~FileData() { release(); }

void FileData::release() {
    if (mapping_) munmap(mapping_, size_);
    mapping_ = nullptr;
    copy_.clear();
    copy_.shrink_to_fit();
    data_ = nullptr;
    size_ = 0;
}

bool FileData::map(const std::string& fileName, std::string& error) {
    release();
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open \"" + fileName + "\": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "\"" + fileName + "\" is not a regular file";
        ::close(fd);
        return false;
    }
    size_ = static_cast<std::size_t>(info.st_size);
    if (size_ == 0) {
        ::close(fd);
        static const std::uint8_t nothing = 0;
        data_ = &nothing;
        return true;
    }
    // Not populated up front: pages come in as they are read, and those of
    // decoded arrays are dropped again (dropPages).
    void* mapping = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapping == MAP_FAILED) {
        error = "cannot map \"" + fileName + "\": " + std::strerror(errno);
        size_ = 0;
        return false;
    }
    mapping_ = mapping;
    data_ = static_cast<const std::uint8_t*>(mapping);
    return true;
}

void FileData::dropPages(std::uint64_t offset, std::uint64_t length) const {
    if (!mapping_ || offset >= size_) return;
    static const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t begin = (offset + page - 1) / page * page;
    const std::uint64_t end = std::min<std::uint64_t>(offset + length, size_) / page * page;
    if (end > begin) madvise(static_cast<std::uint8_t*>(mapping_) + begin, end - begin, MADV_DONTNEED);
}

void FileData::copy(const void* data, std::size_t size) {
    release();
    copy_.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    data_ = copy_.data();
    size_ = size;
    static const std::uint8_t nothing = 0;
    if (!data_) data_ = &nothing;
}

}  // namespace fbx
