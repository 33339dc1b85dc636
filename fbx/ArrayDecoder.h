// Decodes the numbers of one element as an array, straight into the
// caller's buffer: a binary array (raw or zlib), a 6.x binary run of scalar
// properties, or ASCII number text (the element's own values or its "a"
// child). Holds one zlib decompressor and one scratch buffer, reused per
// array.
#pragma once

#include <cstdint>
#include <string>

#include "fbx/Buffer.h"
#include "fbx/Document.h"
#include "fbx/Vector.h"

struct libdeflate_decompressor;

namespace fbx {

class FileData;

class ArrayDecoder {
public:
    // `file`, when given, holds the document's bytes and lets number text
    // already decoded go.
    explicit ArrayDecoder(const Document& document, const FileData* file = nullptr);
    ~ArrayDecoder();
    ArrayDecoder(const ArrayDecoder&) = delete;
    ArrayDecoder& operator=(const ArrayDecoder&) = delete;

    // Each fills `out` with every value of the element, or fails with what
    // and where in `error`. Integers refuse fractions and values beyond 32 bits.
    [[nodiscard]] bool decodeDoubles(ElementId element, Buffer<double>& out, std::string& error);
    [[nodiscard]] bool decodeIntegers(ElementId element, Buffer<std::int32_t>& out, std::string& error);
    // x, y, z triples into points with w = 1; the count must divide by 3.
    [[nodiscard]] bool decodePoints(ElementId element, Buffer<Vector4>& out, std::string& error);
    // For planning: the numbers the element holds and the file bytes
    // [offset, offset + bytes) they are read from; all 0 when it holds none
    // (decoding then says why). Of number text (`text`), at most
    // `textWindow` bytes are in memory at once.
    void measure(ElementId element, std::uint64_t& count, std::uint64_t& offset, std::uint64_t& bytes,
                 bool& text) const;
    static constexpr std::uint64_t textWindow = std::uint64_t(2) << 20;

private:
    // Where an element's numbers are.
    struct Source {
        const Property* array = nullptr;  // a binary array property, or
        ElementId values = noElement;     // the element whose values are the numbers
        std::size_t count = 0;
    };
    enum class Target { Double, Int32 };

    bool describe(ElementId element, Source& source, std::string& error) const;
    bool decode(const Source& source, Target target, void* out, std::string& error);
    bool decodeArray(const Property& array, Target target, void* out, std::string& error);
    bool decodeValues(ElementId element, Target target, void* out, std::string& error) const;
    bool inflate(const Property& array, void* out, std::size_t bytes, std::string& error);
    bool fail(std::string& error, const std::string& what, std::uint64_t offset) const;

    const Document& document_;
    const FileData* file_;
    libdeflate_decompressor* decompressor_ = nullptr;
    Buffer<std::uint8_t> scratch_;
};

}  // namespace fbx
