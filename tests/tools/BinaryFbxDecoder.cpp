/*
 * Checks the 23-byte magic and the version, then reads top-level records until a null record,
 * recursing through readRecord for children and readProperty and readArray for values. One Cursor
 * carries the byte offset through every step and throws std::runtime_error naming that offset at
 * the first fault. Versions from 7500 read the record header fields as 64-bit, older ones as
 * 32-bit. The offset after the closing null record is kept as the footer's start.
 */
#include "tests/tools/BinaryFbxDecoder.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fbxtest {

using fbxwriter::ArrayEncoding;
using fbxwriter::FbxNode;
using fbxwriter::FbxProperty;

namespace {

class Cursor {
public:
    explicit Cursor(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::size_t offset() const { return at_; }
    void seek(std::size_t to) { at_ = to; }

    void need(std::size_t count) const
    {
        // Testing count first keeps size minus count from wrapping, and comparing at_ with the
        // room left avoids adding to at_; with 10 bytes, at_ 8 and count 4, 8 exceeds 6 and it
        // faults.
        if (count > bytes_.size() || at_ > bytes_.size() - count)
            fault("read past the end");
    }

    [[noreturn]] void fault(const std::string& what) const
    {
        throw std::runtime_error(what + " at byte " + std::to_string(at_));
    }

    template <typename T>
    T read()
    {
        need(sizeof(T));
        T value;
        // memcpy rather than a pointer cast, since at_ need not be aligned for T.
        std::memcpy(&value, bytes_.data() + at_, sizeof(T));  // the test machine is little-endian
        at_ += sizeof(T);
        return value;
    }

    std::string readBytes(std::size_t count)
    {
        need(count);
        std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), count);
        at_ += count;
        return text;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

template <typename T>
std::vector<T> readArray(Cursor& cursor, ArrayEncoding& encoding)
{
    // Array header: element count, encoding code (0 raw, 1 zlib), then the byte length stored in
    // the file.
    const auto count = cursor.read<std::uint32_t>();
    const auto code = cursor.read<std::uint32_t>();
    const auto length = cursor.read<std::uint32_t>();
    std::string data = cursor.readBytes(length);
    if (code == 1) {
        // Inflation targets exactly count times sizeof(T) bytes, such as 24 for three doubles, and
        // a stream inflating to fewer bytes also faults.
        std::string plain(std::size_t{count} * sizeof(T), '\0');
        uLongf plainSize = static_cast<uLongf>(plain.size());
        if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainSize,
                       reinterpret_cast<const Bytef*>(data.data()), length) != Z_OK ||
            plainSize != plain.size())
            cursor.fault("bad zlib array");
        data.swap(plain);
        encoding = ArrayEncoding::Zlib;
    } else if (code == 0) {
        encoding = ArrayEncoding::Raw;
    } else {
        cursor.fault("unknown array encoding");
    }
    // For raw arrays this is the only check of length against count: three floats need length 12.
    if (data.size() != std::size_t{count} * sizeof(T))
        cursor.fault("array length does not match its count");
    std::vector<T> values(count);
    // Skipped for an empty array, where there is nothing to copy.
    if (count)
        std::memcpy(values.data(), data.data(), data.size());
    return values;
}

FbxProperty readProperty(Cursor& cursor)
{
    const char type = cursor.read<char>();
    // Only the array cases overwrite this, through readArray.
    ArrayEncoding encoding = ArrayEncoding::Auto;
    switch (type) {
    case 'Y': return FbxProperty::int16(cursor.read<std::int16_t>());
    case 'C': return FbxProperty::character(static_cast<char>(cursor.read<std::uint8_t>()));
    case 'I': return FbxProperty::int32(cursor.read<std::int32_t>());
    case 'F': return FbxProperty::float32(cursor.read<float>());
    case 'D': return FbxProperty::float64(cursor.read<double>());
    case 'L': return FbxProperty::int64(cursor.read<std::int64_t>());
    case 'S': return FbxProperty::string(cursor.readBytes(cursor.read<std::uint32_t>()));
    case 'R': return FbxProperty::raw(cursor.readBytes(cursor.read<std::uint32_t>()));
    case 'f': { auto v = readArray<float>(cursor, encoding); return FbxProperty::floatArray(std::move(v), encoding); }
    case 'd': { auto v = readArray<double>(cursor, encoding); return FbxProperty::doubleArray(std::move(v), encoding); }
    case 'l': { auto v = readArray<std::int64_t>(cursor, encoding); return FbxProperty::int64Array(std::move(v), encoding); }
    case 'i': { auto v = readArray<std::int32_t>(cursor, encoding); return FbxProperty::int32Array(std::move(v), encoding); }
    case 'b': { auto v = readArray<std::uint8_t>(cursor, encoding); return FbxProperty::boolArray(std::move(v), encoding); }
    // fault never returns, so no value is needed after the switch.
    default: cursor.fault(std::string("unknown property type '") + type + "'");
    }
}

// Reads one record into `node`; false for a null record.
bool readRecord(Cursor& cursor, bool wide, FbxNode& node, int depth)
{
    // Caps recursion so deeply nested input faults instead of exhausting the stack.
    if (depth > 64)
        cursor.fault("nesting too deep");
    // end is an absolute byte offset in the file, compared directly with the cursor below.
    const std::uint64_t end = wide ? cursor.read<std::uint64_t>() : cursor.read<std::uint32_t>();
    const std::uint64_t count = wide ? cursor.read<std::uint64_t>() : cursor.read<std::uint32_t>();
    const std::uint64_t propertyBytes = wide ? cursor.read<std::uint64_t>() : cursor.read<std::uint32_t>();
    const auto nameLength = cursor.read<std::uint8_t>();
    // A null record has every header field zero; returning false ends the caller's list of
    // siblings.
    if (end == 0) {
        if (count != 0 || propertyBytes != 0 || nameLength != 0)
            cursor.fault("malformed null record");
        return false;
    }
    node.name = cursor.readBytes(nameLength);
    const std::size_t propertiesStart = cursor.offset();
    for (std::uint64_t i = 0; i < count; ++i)
        node.properties.push_back(readProperty(cursor));
    // The declared property size must equal the bytes the properties actually took.
    if (cursor.offset() - propertiesStart != propertyBytes)
        cursor.fault("property byte count mismatch in " + node.name);

    bool sawNull = false;
    // Children fill the span up to end, stopping early at a null record, after which the cursor
    // must sit exactly on end.
    while (cursor.offset() < end) {
        FbxNode child;
        if (!readRecord(cursor, wide, child, depth + 1)) {
            sawNull = true;
            break;
        }
        node.children.push_back(std::move(child));
    }
    if (cursor.offset() != end)
        cursor.fault("record end offset mismatch in " + node.name);
    // keepBlock marks a null record after properties with no children; hasBlock, which sees this
    // value, must agree with whether one was read.
    node.keepBlock = sawNull && node.children.empty() && !node.properties.empty();
    if (sawNull != node.hasBlock())
        cursor.fault("null record present where not expected (or missing) in " + node.name);
    return true;
}

}  // namespace

DecodedFile decodeBinaryFbx(const std::vector<std::uint8_t>& bytes)
{
    Cursor cursor(bytes);
    const std::string magic = cursor.readBytes(23);
    if (magic != std::string("Kaydara FBX Binary  \0\x1a\0", 23))
        cursor.fault("bad magic");
    DecodedFile file;
    file.version = cursor.read<std::uint32_t>();
    const bool wide = file.version >= 7500;
    // The loop stops at the top-level null record, so footerStart falls just past it.
    for (;;) {
        FbxNode node;
        if (!readRecord(cursor, wide, node, 0))
            break;
        file.root.children.push_back(std::move(node));
    }
    file.footerStart = cursor.offset();
    return file;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    // istreambuf_iterator copies every byte unformatted, skipping no whitespace.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fbxtest
