// Decodes the numbers of one element as an array, straight into the
// caller's buffer: a binary array (raw or zlib), a 6.x binary run of scalar
// properties, or ASCII number text (the element's own values or its "a"
// child). What the document does not keep in memory is read from the file
// into the decoder's own buffers (raw arrays of the wanted type straight
// into the destination). Holds one zlib decompressor and its buffers,
// reused per array.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fbx/Buffer.h"
#include "fbx/Document.h"
#include "fbx/Vector.h"

struct libdeflate_decompressor;

namespace fbx {

class FileData;

class ArrayDecoder {
public:
    // `file` holds what the document does not keep in memory.
    explicit ArrayDecoder(const Document& document, const FileData* file = nullptr);
    ~ArrayDecoder();
    ArrayDecoder(const ArrayDecoder&) = delete;
    ArrayDecoder& operator=(const ArrayDecoder&) = delete;

    // Where an element's numbers are.
    struct Source {
        const Property* array = nullptr;  // a binary array property, or
        ElementId values = noElement;     // the element whose values are the numbers
        std::size_t count = 0;
    };
    enum class Target { Double, Int32 };

    // Decoding one element in parts, on several threads: `describe`, size
    // the destination, then decode the element's values properties [first,
    // first + count) (counted from its first; all of an array) to `out`,
    // where the part's first value goes.
    // Failures say what and where in `error`. Integers refuse fractions and
    // values beyond 32 bits; an ASCII list that holds other than its "*n"
    // is refused.
    [[nodiscard]] bool describe(ElementId element, Source& source, std::string& error) const;
    [[nodiscard]] bool decodePart(const Source& source, std::uint32_t first, std::uint32_t count, Target target, void* out,
                    std::string& error);
    // The memory decodePart takes on top of its output, at most, and what
    // the decoder keeps of it for the next part (a few megabytes at most).
    std::uint64_t workingBytes(const Source& source, std::uint32_t first, std::uint32_t count, Target target) const;
    std::uint64_t keptMemory() const;
    // Points are decoded as x, y, z triples into the last 3/4 of their
    // buffer, then spread to points with w = 1.
    static void spreadPoints(Buffer<Vector4>& points);
    std::string outOfMemory(ElementId element) const;
    // The error of an array whose `count` values are not whole items of `width`.
    std::string notWhole(ElementId element, std::size_t count, std::size_t width) const;

private:
    bool decodeArray(const Property& array, Target target, void* out, std::string& error);
    bool decodeValues(ElementId element, std::uint32_t first, std::uint32_t count, Target target, void* out,
                      std::string& error);
    bool decodeText(const Property& run, Target target, void* out, std::string& error);
    bool inflate(const Property& array, const std::uint8_t* in, void* out, std::size_t bytes, std::string& error);
    bool read(const Property& property, std::uint64_t offset, std::size_t length, void* out, std::string& error) const;
    bool fail(std::string& error, const std::string& what, std::uint64_t offset) const;
    void releaseLarge();

    const Document& document_;
    const FileData* file_;
    libdeflate_decompressor* decompressor_ = nullptr;
    Buffer<std::uint8_t> input_;    // compressed array read from the file
    Buffer<std::uint8_t> scratch_;  // an array before conversion to the wanted type
    std::vector<char> text_;        // a window of number text read from the file
};

}  // namespace fbx
