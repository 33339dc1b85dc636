// Array decoding: zlib straight into the destination when the file's element
// type is the one wanted, through a scratch buffer otherwise; number text
// through a window read from the file when the document did not keep it.
#include "fbx/ArrayDecoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "fbx/ByteOrder.h"
#include "fbx/FileData.h"

namespace fbx {

namespace {

// Raw arrays to convert are read this much at a time.
constexpr std::size_t chunkBytes = std::size_t(256) << 10;
// Number text is read this much at a time, and read on before a token when
// less than `textAhead` is left, so that no plain number is cut.
constexpr std::size_t textChunk = std::size_t(256) << 10;
constexpr std::size_t textAhead = std::size_t(4) << 10;
// Buffers larger than this are given back after each part; smaller ones
// are reused, since fresh pages cost more to fault in than to decode.
constexpr std::size_t keptBytes = std::size_t(4) << 20;

// At least `bytes` of `buffer`, kept from before when it is large enough.
std::uint8_t* room(Buffer<std::uint8_t>& buffer, std::size_t bytes) {
    if (buffer.size() < bytes && !buffer.allocate(bytes)) return nullptr;
    return buffer.data();
}

bool isArrayType(char type) { return arrayElementSize(type) != 0; }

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
        const char* digits = reinterpret_cast<const char*>(document_.bytes(marker.offset));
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
    const bool ok = source.array ? decodeArray(*source.array, target, out, error)
                                 : decodeValues(source.values, first, count, target, out, error);
    releaseLarge();
    return ok;
}

std::uint64_t ArrayDecoder::workingBytes(const Source& source, std::uint32_t first, std::uint32_t count,
                                         Target target) const {
    if (const Property* array = source.array) {
        const std::uint64_t bytes = std::uint64_t(array->count) * arrayElementSize(array->type);
        const bool direct = (target == Target::Double && array->type == 'd') || (target == Target::Int32 && array->type == 'i');
        if (array->encoding == 1) return (array->resident ? 0 : array->length) + (direct ? 0 : bytes);
        return array->resident || direct ? 0 : std::min<std::uint64_t>(bytes, chunkBytes);
    }
    const Element& values = document_.element(source.values);
    for (std::uint32_t i = first; i < first + count; ++i)
        if (!document_.property(values.firstProperty + i).resident) return textChunk;
    return 0;
}

void ArrayDecoder::releaseLarge() {
    if (input_.size() > keptBytes) input_.clear();
    if (scratch_.size() > keptBytes) scratch_.clear();
    if (text_.size() > keptBytes) {
        text_.clear();
        text_.shrink_to_fit();
    }
}

std::uint64_t ArrayDecoder::keptMemory() const { return input_.size() + scratch_.size() + text_.capacity(); }

bool ArrayDecoder::read(const Property& property, std::uint64_t offset, std::size_t length, void* out,
                        std::string& error) const {
    std::string what;
    if (!file_) return fail(error, "array data is not in memory", property.offset);
    if (!file_->read(offset, length, out, what)) return fail(error, what, property.offset);
    return true;
}

bool ArrayDecoder::decodeArray(const Property& array, Target target, void* out, std::string& error) {
    const std::size_t elementSize = arrayElementSize(array.type);
    const std::size_t bytes = static_cast<std::size_t>(array.count) * elementSize;
    const bool direct = (target == Target::Double && array.type == 'd') || (target == Target::Int32 && array.type == 'i');
    const ByteOrder order = document_.byteOrder();
    // Converts `count` values from `in` to the values from `first` on.
    auto convert = [&](const std::uint8_t* in, std::size_t first, std::size_t count) {
        const bool fits = target == Target::Double
                              ? convertArray(in, array.type, order, count, static_cast<double*>(out) + first)
                              : convertArray(in, array.type, order, count, static_cast<std::int32_t*>(out) + first);
        return fits || fail(error, "array value does not fit a 32-bit integer", array.offset);
    };
    if (array.encoding == 1) {
        static const std::uint8_t nothing = 0;
        const std::uint8_t* in = &nothing;
        if (array.resident) {
            in = document_.bytes(array.offset);
        } else if (array.length) {
            if (!(in = room(input_, array.length))) return fail(error, "out of memory for an array", array.offset);
            if (!read(array, array.offset, array.length, input_.data(), error)) return false;
        }
        if (direct) {
            if (!inflate(array, in, out, bytes, error)) return false;
            toNativeOrder(out, array.count, elementSize, order);
            return true;
        }
        if (!room(scratch_, bytes)) return fail(error, "out of memory for an array", array.offset);
        return inflate(array, in, scratch_.data(), bytes, error) && convert(scratch_.data(), 0, array.count);
    }
    if (array.resident) {
        const std::uint8_t* raw = document_.bytes(array.offset);
        if (!direct) return convert(raw, 0, array.count);
        if (bytes) std::memcpy(out, raw, bytes);
        toNativeOrder(out, array.count, elementSize, order);
        return true;
    }
    if (direct) {
        if (!read(array, array.offset, bytes, out, error)) return false;
        toNativeOrder(out, array.count, elementSize, order);
        return true;
    }
    const std::size_t perChunk = chunkBytes / elementSize;
    if (!room(scratch_, std::min<std::size_t>(array.count, perChunk) * elementSize))
        return fail(error, "out of memory for an array", array.offset);
    for (std::size_t done = 0; done < array.count;) {
        const std::size_t n = std::min<std::size_t>(array.count - done, perChunk);
        if (!read(array, array.offset + done * elementSize, n * elementSize, scratch_.data(), error) ||
            !convert(scratch_.data(), done, n))
            return false;
        done += n;
    }
    return true;
}

bool ArrayDecoder::decodeValues(ElementId element, std::uint32_t first, std::uint32_t count, Target target, void* out,
                                std::string& error) {
    const Element& e = document_.element(element);
    const std::size_t valueSize = target == Target::Double ? sizeof(double) : sizeof(std::int32_t);
    auto* doubles = static_cast<double*>(out);
    auto* integers = static_cast<std::int32_t*>(out);
    std::size_t k = 0;
    for (std::uint32_t i = first; i < first + count; ++i) {
        const Property& p = document_.property(e.firstProperty + i);
        if (p.type == 'N') {
            if (!decodeText(p, target, static_cast<std::uint8_t*>(out) + k * valueSize, error)) return false;
            k += p.count;
            continue;
        }
        // A binary run: values `size + 1` bytes apart (each keeps its type byte).
        const std::size_t size = binaryScalarSize(p.type);
        const std::uint8_t* in = document_.bytes(p.offset);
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
                            p.offset + static_cast<std::uint64_t>(n) * (size + 1));
            }
        }
    }
    return true;
}

// The run's tokens from a window [cursor, end): all of the run when the
// document keeps it; else read from the file a chunk at a time, read on
// before each token while less than `textAhead` is left, and grown for a
// token longer than the window.
bool ArrayDecoder::decodeText(const Property& run, Target target, void* out, std::string& error) {
    auto* doubles = static_cast<double*>(out);
    auto* integers = static_cast<std::int32_t*>(out);
    const std::uint64_t runEnd = run.offset + run.length;
    std::uint64_t next = runEnd;  // the first byte not read yet
    std::uint64_t newlines = 0;   // in the text read and passed, for the line of a bad number
    const char* start = reinterpret_cast<const char*>(run.resident ? document_.bytes(run.offset) : nullptr);
    if (!run.resident) {
        next = run.offset;
        if (text_.size() < textChunk) text_.resize(textChunk);
        start = text_.data();
    }
    const char* cursor = start;
    const char* end = run.resident ? start + run.length : start;
    // Keeps [cursor, end) at the front of the window and reads on.
    auto refill = [&] {
        const auto left = static_cast<std::size_t>(end - cursor);
        newlines += static_cast<std::uint64_t>(std::count(static_cast<const char*>(text_.data()), cursor, '\n'));
        std::memmove(text_.data(), cursor, left);
        if (text_.size() - left < textChunk / 2) text_.resize(left + textChunk);
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(text_.size() - left, runEnd - next));
        if (!read(run, next, n, text_.data() + left, error)) return false;
        next += n;
        cursor = text_.data();
        end = cursor + left + n;
        return true;
    };
    auto tokenEndsAt = [&](const char* p) { return p < end ? isSeparator(*p) || *p == ';' : next == runEnd; };
    for (std::uint32_t n = 0; n < run.count; ++n) {
        // Separators and comments, then enough text ahead for a number.
        bool inComment = false;
        for (;;) {
            const bool more = next < runEnd;
            if (more && end - cursor < static_cast<std::ptrdiff_t>(textAhead) && !refill()) return false;
            if (inComment) {
                const void* newline = std::memchr(cursor, '\n', static_cast<std::size_t>(end - cursor));
                cursor = newline ? static_cast<const char*>(newline) : end;
                inComment = newline == nullptr;
                if (inComment && next < runEnd) continue;
                if (inComment) break;
            }
            while (cursor < end && isSeparator(*cursor)) ++cursor;
            if (cursor < end && *cursor == ';') {
                inComment = true;
                continue;
            }
            if (next < runEnd && end - cursor < static_cast<std::ptrdiff_t>(textAhead)) continue;
            break;
        }
        // One pass for a plain number: from_chars finds its end, which
        // must be where the token ends; anything else takes the full path.
        const char* digits = cursor < end && *cursor == '+' ? cursor + 1 : cursor;
        if (target == Target::Double) {
            const auto parsed = std::from_chars(digits, end, doubles[n]);
            if (parsed.ec == std::errc() && tokenEndsAt(parsed.ptr)) {
                cursor = parsed.ptr;
                continue;
            }
        } else {
            std::int64_t v = 0;
            const auto parsed = std::from_chars(digits, end, v);
            if (parsed.ec == std::errc() && tokenEndsAt(parsed.ptr) && fitsInt32(v)) {
                integers[n] = static_cast<std::int32_t>(v);
                cursor = parsed.ptr;
                continue;
            }
        }
        const char* tokenEnd = cursor;
        for (;;) {
            while (tokenEnd < end && !isSeparator(*tokenEnd) && *tokenEnd != ';') ++tokenEnd;
            if (tokenEnd < end || next == runEnd) break;
            const auto scanned = tokenEnd - cursor;
            if (!refill()) return false;
            tokenEnd = cursor + scanned;
        }
        const char* token = cursor;
        cursor = tokenEnd;
        bool ok;
        if (target == Target::Double) {
            ok = parseAsciiNumber(token, tokenEnd, doubles[n]);
        } else {
            std::int64_t v = 0;
            ok = parseAsciiInteger(token, tokenEnd, v) && fitsInt32(v);
            integers[n] = static_cast<std::int32_t>(v);
        }
        if (ok) continue;
        const std::string what = "bad number \"" + std::string(token, tokenEnd) + "\"";
        if (run.resident) return fail(error, what, run.offset + static_cast<std::uint64_t>(token - start));
        const std::uint64_t line = document_.newlinesBefore(run.offset) + newlines +
                                   static_cast<std::uint64_t>(std::count(static_cast<const char*>(text_.data()), token, '\n')) + 1;
        error = what + " at line " + std::to_string(line);
        return false;
    }
    return true;
}

// Whole-array decoding (the zlib wrapper and its checksum included): the
// destination is exactly the declared size, so more data shows up as "no
// space" and less as a short result.
bool ArrayDecoder::inflate(const Property& array, const std::uint8_t* in, void* out, std::size_t bytes,
                           std::string& error) {
    if (!decompressor_ && !(decompressor_ = libdeflate_alloc_decompressor()))
        return fail(error, "out of memory for a zlib decompressor", array.offset);
    std::uint8_t nothing = 0;
    std::size_t written = 0;
    switch (libdeflate_zlib_decompress(decompressor_, in, array.length, bytes ? out : &nothing, bytes, &written)) {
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
