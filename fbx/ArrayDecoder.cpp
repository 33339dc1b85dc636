// Array decoding: zlib straight into the destination when the file's element
// type is the one wanted, through a reused scratch buffer otherwise.
#include "fbx/ArrayDecoder.h"

#include <libdeflate.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "fbx/ByteOrder.h"
#include "fbx/FileData.h"

namespace fbx {

namespace {

bool isArrayType(char type) { return arrayElementSize(type) != 0; }

// Whether an ASCII number token ends at `p`: a separator, a comment or the end.
bool atTokenEnd(const char* p, const char* end) {
    return p == end || isSeparator(*p) || *p == ';';
}

bool fitsInt32(double v) {
    return std::isfinite(v) && v == std::floor(v) && v >= std::numeric_limits<std::int32_t>::min() &&
           v <= std::numeric_limits<std::int32_t>::max();
}

bool fitsInt32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Converts `count` values of binary array type `type` at `in` to the target.
template <typename To>
bool convertArray(const std::uint8_t* in, char type, ByteOrder order, std::size_t count, To* out) {
    constexpr bool toInt = std::is_same_v<To, std::int32_t>;
    for (std::size_t k = 0; k < count; ++k) {
        switch (type) {
        case 'b': out[k] = static_cast<To>(in[k] != 0); break;
        case 'c': out[k] = static_cast<To>(in[k]); break;
        case 'i': out[k] = static_cast<To>(load<std::int32_t>(in + 4 * k, order)); break;
        case 'l': {
            const auto v = load<std::int64_t>(in + 8 * k, order);
            if constexpr (toInt) {
                if (!fitsInt32(v)) return false;
            }
            out[k] = static_cast<To>(v);
            break;
        }
        case 'f': {
            const double v = load<float>(in + 4 * k, order);
            if constexpr (toInt) {
                if (!fitsInt32(v)) return false;
            }
            out[k] = static_cast<To>(v);
            break;
        }
        case 'd': {
            const double v = load<double>(in + 8 * k, order);
            if constexpr (toInt) {
                if (!fitsInt32(v)) return false;
            }
            out[k] = static_cast<To>(v);
            break;
        }
        default: return false;
        }
    }
    return true;
}

}  // namespace

ArrayDecoder::ArrayDecoder(const Document& document, const FileData* file) : document_(document), file_(file) {}

ArrayDecoder::~ArrayDecoder() {
    if (decompressor_) libdeflate_free_decompressor(decompressor_);
}

bool ArrayDecoder::fail(std::string& error, const std::string& what, std::uint64_t offset) const {
    error = what + " at " + document_.location(offset);
    return false;
}

bool ArrayDecoder::describe(ElementId element, Source& source, std::string& error) const {
    const Element& e = document_.element(element);
    if (document_.binary()) {
        if (e.propertyCount == 1 && isArrayType(document_.property(e.firstProperty).type)) {
            source.array = &document_.property(e.firstProperty);
            source.count = source.array->count;
            return true;
        }
        source.values = element;
    } else {
        const ElementId a = document_.findChild(element, "a");
        source.values = a != noElement ? a : element;
    }
    // Numbers only: a run of scalars (binary) or of number tokens (ASCII).
    const Element& values = document_.element(source.values);
    std::size_t count = 0;
    for (std::uint32_t i = 0; i < values.propertyCount; ++i) {
        const Property& p = document_.property(values.firstProperty + i);
        if (p.type != 'N' && binaryScalarSize(p.type) == 0)
            return fail(error, "array \"" + std::string(e.name) + "\" holds a value that is not a number", e.offset);
        count += p.count;
    }
    source.count = count;
    // A 7.x list says how many numbers it holds; text that reads as more or
    // fewer (a comma written as the decimal point) is not what was written.
    if (source.values != element && e.propertyCount > 0 && document_.property(e.firstProperty).type == '*') {
        const Property& marker = document_.property(e.firstProperty);
        const char* digits = reinterpret_cast<const char*>(document_.data() + marker.offset);
        std::uint64_t declared = 0;
        const auto parsed = std::from_chars(digits, digits + marker.length, declared);
        if (parsed.ec != std::errc() || declared != count)
            return fail(error,
                        "\"" + std::string(e.name) + "\" holds " + std::to_string(count) + " numbers, not the *" +
                            std::string(digits, marker.length) + " it declares",
                        e.offset);
    }
    return true;
}

std::string ArrayDecoder::outOfMemory(ElementId element) const {
    return "out of memory for an array at " + document_.location(document_.element(element).offset);
}

std::string ArrayDecoder::notWhole(ElementId element, std::size_t count, std::size_t width) const {
    const Element& e = document_.element(element);
    return "\"" + std::string(e.name) + "\" holds " + std::to_string(count) + " numbers, not a multiple of " +
           std::to_string(width) + " at " + document_.location(e.offset);
}

// NOTE: the triples are decoded into the last 3/4 of the points' own memory
// and spread forward in place: point k is written over bytes that only
// triples before k+1 occupied, so no scratch and no second buffer.
void ArrayDecoder::spreadPoints(Buffer<Vector4>& points) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(points.data());
    const std::uint8_t* triples = bytes + points.size() * sizeof(double);
    for (std::size_t k = 0; k < points.size(); ++k) {
        double xyz[3];
        std::memcpy(xyz, triples + k * sizeof xyz, sizeof xyz);
        const Vector4 point{{xyz[0], xyz[1], xyz[2], 1.0}};
        std::memcpy(bytes + k * sizeof(Vector4), &point, sizeof point);
    }
}

bool ArrayDecoder::decodePart(const Source& source, std::uint32_t first, std::uint32_t count, Target target, void* out,
                              std::string& error) {
    if (source.array) return decodeArray(*source.array, target, out, error);
    return decodeValues(source.values, first, count, target, out, error);
}

bool ArrayDecoder::decodeArray(const Property& array, Target target, void* out, std::string& error) {
    const std::size_t elementSize = arrayElementSize(array.type);
    const std::size_t bytes = static_cast<std::size_t>(array.count) * elementSize;
    const bool direct = (target == Target::Double && array.type == 'd') || (target == Target::Int32 && array.type == 'i');
    const std::uint8_t* raw = document_.data() + array.offset;
    const ByteOrder order = document_.byteOrder();
    if (direct) {
        if (array.encoding == 0) {
            if (bytes) std::memcpy(out, raw, bytes);
        } else if (!inflate(array, out, bytes, error)) {
            return false;
        }
        toNativeOrder(out, array.count, elementSize, order);
        return true;
    }
    if (array.encoding == 1) {
        if (!scratch_.allocate(bytes)) return fail(error, "out of memory for an array", array.offset);
        if (!inflate(array, scratch_.data(), bytes, error)) return false;
        raw = scratch_.data();
    }
    const bool converted = target == Target::Double
                               ? convertArray(raw, array.type, order, array.count, static_cast<double*>(out))
                               : convertArray(raw, array.type, order, array.count, static_cast<std::int32_t*>(out));
    if (!converted) return fail(error, "array value does not fit a 32-bit integer", array.offset);
    return true;
}

bool ArrayDecoder::decodeValues(ElementId element, std::uint32_t first, std::uint32_t count, Target target, void* out,
                                std::string& error) const {
    const Element& e = document_.element(element);
    const char* text = reinterpret_cast<const char*>(document_.data());
    auto* doubles = static_cast<double*>(out);
    auto* integers = static_cast<std::int32_t*>(out);
    std::size_t k = 0;
    for (std::uint32_t i = first; i < first + count; ++i) {
        const Property& p = document_.property(e.firstProperty + i);
        if (p.type == 'N') {
            const char* cursor = reinterpret_cast<const char*>(document_.data() + p.offset);
            const char* end = cursor + p.length;
            const char* dropped = cursor;
            for (std::uint32_t n = 0; n < p.count; ++n, ++k) {
                if (file_ && static_cast<std::uint64_t>(cursor - dropped) >= textWindow) {
                    file_->dropPages(static_cast<std::uint64_t>(dropped - text), static_cast<std::uint64_t>(cursor - dropped));
                    dropped = cursor;
                }
                // One pass for a plain number: from_chars finds its end, which
                // must be where the token ends; anything else takes the full path.
                while (cursor < end && isSeparator(*cursor)) ++cursor;
                const char* digits = cursor < end && *cursor == '+' ? cursor + 1 : cursor;
                if (target == Target::Double) {
                    const auto parsed = std::from_chars(digits, end, doubles[k]);
                    if (parsed.ec == std::errc() && atTokenEnd(parsed.ptr, end)) {
                        cursor = parsed.ptr;
                        continue;
                    }
                } else {
                    std::int64_t v = 0;
                    const auto parsed = std::from_chars(digits, end, v);
                    if (parsed.ec == std::errc() && atTokenEnd(parsed.ptr, end) && fitsInt32(v)) {
                        integers[k] = static_cast<std::int32_t>(v);
                        cursor = parsed.ptr;
                        continue;
                    }
                }
                const char* tokenEnd = cursor;
                const char* token = nextAsciiToken(cursor, end, tokenEnd);
                cursor = tokenEnd;
                bool ok;
                if (target == Target::Double) {
                    ok = parseAsciiNumber(token, tokenEnd, doubles[k]);
                } else {
                    std::int64_t v = 0;
                    ok = parseAsciiInteger(token, tokenEnd, v) && fitsInt32(v);
                    integers[k] = static_cast<std::int32_t>(v);
                }
                if (!ok)
                    return fail(error, "bad number \"" + std::string(token, tokenEnd) + "\"",
                                static_cast<std::uint64_t>(token - reinterpret_cast<const char*>(document_.data())));
            }
            continue;
        }
        // A binary run: values `size + 1` bytes apart (each keeps its type byte).
        const std::size_t size = binaryScalarSize(p.type);
        const std::uint8_t* in = document_.data() + p.offset;
        for (std::uint32_t n = 0; n < p.count; ++n, ++k, in += size + 1) {
            double v = 0.0;
            std::int64_t integer = 0;
            bool integral = true;
            loadBinaryScalar(in, p.type, document_.byteOrder(), v, integer, integral);
            if (target == Target::Double) {
                doubles[k] = v;
            } else if (integral ? fitsInt32(integer) : fitsInt32(v)) {
                integers[k] = static_cast<std::int32_t>(integral ? integer : static_cast<std::int64_t>(v));
            } else {
                return fail(error, "array value does not fit a 32-bit integer",
                            static_cast<std::uint64_t>(in - document_.data()));
            }
        }
    }
    return true;
}

// Whole-array decoding (the zlib wrapper and its checksum included): the
// destination is exactly the declared size, so more data shows up as "no
// space" and less as a short result.
bool ArrayDecoder::inflate(const Property& array, void* out, std::size_t bytes, std::string& error) {
    if (!decompressor_ && !(decompressor_ = libdeflate_alloc_decompressor()))
        return fail(error, "out of memory for a zlib decompressor", array.offset);
    std::uint8_t nothing = 0;
    std::size_t written = 0;
    switch (libdeflate_zlib_decompress(decompressor_, document_.data() + array.offset, array.length,
                                       bytes ? out : &nothing, bytes, &written)) {
    case LIBDEFLATE_SUCCESS:
        if (written == bytes) return true;
        return fail(error, "compressed array inflates to fewer than its " + std::to_string(array.count) + " values",
                    array.offset);
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        return fail(error, "compressed array inflates to more than its " + std::to_string(array.count) + " values",
                    array.offset);
    default:
        return fail(error, "corrupt compressed array (zlib data is damaged or cut short)", array.offset);
    }
}

}  // namespace fbx
