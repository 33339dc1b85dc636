// File access of the reader: pread on a descriptor kept open for the whole
// import, and fstat at the end to see whether the file changed meanwhile.
#include "fbx/FileData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fbx {

namespace {

std::string truncatedText(std::uint64_t end, std::size_t size) {
    return "file truncated while being read: its bytes from " + std::to_string(end) + " on are gone (it had " +
           std::to_string(size) + " when opened)";
}

}  // namespace

FileData::~FileData() { release(); }

// Closes the descriptor and clears every field so that open() and copy() both start from an empty
// object; shrink_to_fit hands back the memory of an earlier copy as well.
void FileData::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    modified_ = {};
    copy_.clear();
    copy_.shrink_to_fit();
    cutShort_ = false;
}

bool FileData::open(const std::string& fileName, std::string& error) {
    release();
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open \"" + fileName + "\": " + std::strerror(errno);
        return false;
    }
    // Only regular files are read: their st_size and st_mtim, taken here once, are the baseline
    // that read() and unchanged() check against.
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "\"" + fileName + "\" is not a regular file";
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<std::size_t>(info.st_size);
    modified_ = info.st_mtim;
    return true;
}

// fd_ stays -1 after release(), so read() serves bytes from copy_ and unchanged() always reports
// true.
void FileData::copy(const void* data, std::size_t size) {
    release();
    copy_.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    size_ = size;
}

bool FileData::read(std::uint64_t offset, std::size_t length, void* out, std::string& error) const {
    // The hook runs before the range check, so it also sees reads that will fail.
    if (hook_) hook_(offset, length);
    // Written as `length > size_ - offset` so that offset + length cannot overflow; for example,
    // offset 10 and length 5 on a 12-byte file give 5 > 2 and fail.
    if (offset > size_ || length > size_ - offset) {
        error = "read of bytes [" + std::to_string(offset) + ", " + std::to_string(offset + length) +
                ") past the end of the file";
        return false;
    }
    if (fd_ < 0) {
        // A zero length skips memcpy, because copy_.data() may be null when the copy is empty.
        if (length) std::memcpy(out, copy_.data() + offset, length);
        return true;
    }
    auto* bytes = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop goes on from offset + done until the
    // whole range is filled.
    while (done < length) {
        const ssize_t got = ::pread(fd_, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got == 0) {
            cutShort_.store(true, std::memory_order_relaxed);
            error = truncatedText(offset + done, size_);
            return false;
        } else if (errno != EINTR) {
            error = std::string("cannot read the file: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool FileData::unchanged(std::string& error) const {
    // Bytes copied from memory cannot change.
    if (fd_ < 0) return true;
    struct stat info {};
    if (fstat(fd_, &info) != 0) {
        error = std::string("cannot check the file after reading it: ") + std::strerror(errno);
        return false;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Size is checked before the modification time, so the message tells a shrunk file from a
    // grown one.
    if (size < size_) {
        error = "file truncated while being read: it now holds " + std::to_string(size) + " of the " +
                std::to_string(size_) + " bytes it had when opened";
        return false;
    }
    if (size > size_) {
        error = "file changed while being read: it now holds " + std::to_string(size) + " bytes, not " +
                std::to_string(size_);
        return false;
    }
    if (info.st_mtim.tv_sec != modified_.tv_sec || info.st_mtim.tv_nsec != modified_.tv_nsec) {
        error = "file changed while being read: it was written to after it was opened";
        return false;
    }
    return true;
}

}  // namespace fbx
