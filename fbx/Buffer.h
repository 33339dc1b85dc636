// Owned array of plain values that is sized without being initialised: the
// reader decodes straight into it, so each page is written once, not zeroed
// first. T must be trivially copyable.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace fbx {

template <typename T>
class Buffer {
    static_assert(std::is_trivially_copyable_v<T>, "Buffer holds plain values only");

public:
    Buffer() = default;
    ~Buffer() { std::free(data_); }
    Buffer(Buffer&& other) noexcept : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    Buffer& operator=(Buffer&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Drops the old contents; the new `count` values are uninitialised.
    // False (and empty) when the memory cannot be had.
    [[nodiscard]] bool allocate(std::size_t count) {
        clear();
        if (count == 0) return true;
        if (count > static_cast<std::size_t>(-1) / sizeof(T) - hugePage) return false;
        const std::size_t bytes = count * sizeof(T);
        if (bytes < hugePage) {
            data_ = static_cast<T*>(std::malloc(bytes));
        } else {
            // NOTE: large arrays ask for 2 MiB pages: first-touch faults of
            // 4 KiB pages cost more than decoding the data into them.
            void* memory = nullptr;
            if (posix_memalign(&memory, hugePage, bytes) != 0) memory = nullptr;
            if (memory) madvise(memory, bytes & ~(hugePage - 1), MADV_HUGEPAGE);
            data_ = static_cast<T*>(memory);
        }
        if (!data_) return false;
        size_ = count;
        return true;
    }
    // Keeps the first `count` values and gives the rest back (count <= size()).
    void shrink(std::size_t count) {
        if (count >= size_) return;
        if (count == 0) {
            clear();
            return;
        }
        if (T* smaller = static_cast<T*>(std::realloc(data_, count * sizeof(T)))) data_ = smaller;
        size_ = count;
    }
    void clear() {
        std::free(data_);
        data_ = nullptr;
        size_ = 0;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    static constexpr std::size_t hugePage = std::size_t(2) << 20;

    T* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace fbx
