// Binary and ASCII encoders for FbxNode trees.
//
// Binary layout (little-endian throughout, or big-endian after byte 22 when it is 1):
//   header   "Kaydara FBX Binary  " 0x00 0x1A, byte order 0 or 1, uint32 version
//   record   endOffset, propertyCount, propertyBytes   uint32 each before 7500, uint64 from 7500
//            uint8 nameLength, name, properties, [child records, null record]
//            endOffset is absolute: the file position just past the record
//   null     a record header of zeros plus a zero name length (13 or 25 bytes);
//            ends every child list and the top-level list
//   property type code, then  Y int16 | C uint8 | B uint8 | Z int8 | I int32 | F float | D double | L int64
//            S R: uint32 length, bytes
//            f d l i b c: uint32 count, uint32 encoding (0 raw, 1 zlib), uint32 byte length, data
//   footer   16-byte id, zeros to a 16-byte boundary, 4 zeros, uint32 version,
//            120 zeros, 16-byte magic
#include "tools/FbxWriter.h"

#include "tools/FileOutput.h"

#include <zlib.h>

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>

namespace fbxwriter {

namespace {

// sizeof counts the terminating NUL, so copying it fills the first 21 header bytes, the 20
// characters and then a zero.
constexpr char binaryMagic[] = "Kaydara FBX Binary  ";
// Exporters derive the first footer block from the creation time; readers ignore it,
// so a fixed value keeps our files reproducible.
constexpr std::array<std::uint8_t, 16> footerId = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                                   0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
constexpr std::array<std::uint8_t, 16> footerMagic = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                                      0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

// Only used in error messages: the \0\1 separator of binary object names shows as "::", so
// "Cube\0\1Model" reads "Cube::Model", and the nameless root reads "(root)".
std::string printableName(const std::string& name)
{
    std::string shown;
    for (char c : name)
        shown += (c == '\0' || c == '\1') ? ':' : c;
    return shown.empty() ? std::string("(root)") : shown;
}

// -- binary

class BinaryEncoder {
public:
    // wide_ is fixed from the version once, so every record header and null record in one file
    // uses the same field width: 8 bytes from 7500, 4 below.
    BinaryEncoder(const BinaryOptions& options, std::vector<std::uint8_t>& out, std::string& error)
        : options_(options), out_(out), error_(error), wide_(options.version >= 7500)
    {
    }

    bool encode(const FbxNode& root)
    {
        // The magic with its NUL, then 0x1A 0x00 and the version.
        std::array<std::uint8_t, 27> header{};
        std::memcpy(header.data(), binaryMagic, sizeof binaryMagic);
        header[21] = 0x1a;
        header[22] = options_.bigEndian ? 1 : 0;
        // Only 23 of the 27 bytes are kept; put then appends the version in the chosen byte order,
        // which completes the 27-byte header.
        out_.assign(header.begin(), header.begin() + 23);
        put(std::uint32_t{options_.version});

        // Only the root's children are written; the root's own name and properties never reach the
        // file.
        for (const FbxNode& node : root.children)
            if (!encodeRecord(node))
                return false;
        // The top-level list ends with a null record, just like a child list.
        putNullRecord();

        out_.insert(out_.end(), footerId.begin(), footerId.end());
        // Padding counts from the file start: an id ending at size 1005 gets three zeros, bringing
        // the size to 1008.
        while (out_.size() % 16 != 0)
            putByte(0);
        put(std::uint32_t{0});
        put(std::uint32_t{options_.version});
        out_.insert(out_.end(), 120, std::uint8_t{0});
        out_.insert(out_.end(), footerMagic.begin(), footerMagic.end());
        return true;
    }

private:
    void putByte(std::uint8_t b) { out_.push_back(b); }

    // In the file's byte order (little-endian unless the options say otherwise).
    template <typename T>
    void put(T value)
    {
        appendOrdered(out_, value, options_.bigEndian);
    }

    // Converting to the unsigned type first keeps the right shifts defined for negatives: int32 -2
    // becomes 0xFFFFFFFE and is written FE FF FF FF little-endian, FF FF FF FE big-endian.
    template <typename T>
    static void appendOrdered(std::vector<std::uint8_t>& data, T value, bool bigEndian)
    {
        // Floating values must go through putFloat, putDouble or appendRaw, which copy their bits
        // into an integer first.
        static_assert(std::is_integral_v<T>);
        using U = std::make_unsigned_t<T>;
        const U bits = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            data.push_back(static_cast<std::uint8_t>(bits >> (8 * (bigEndian ? sizeof(T) - 1 - i : i))));
    }

    void putFloat(float v)
    {
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof v);
        // memcpy takes the IEEE bit pattern without aliasing the float, so byte order is applied
        // to all four bytes as for an integer.
        std::memcpy(&bits, &v, sizeof bits);
        put(bits);
    }

    void putDouble(double v)
    {
        std::uint64_t bits;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof bits);
        put(bits);
    }

    // Overwrites `bytes` bytes at `at` with the low bytes of value, in the file byte order; this
    // fills record header fields once their values are known.
    void patch(std::size_t at, std::uint64_t value, std::size_t bytes)
    {
        for (std::size_t i = 0; i < bytes; ++i)
            out_[at + i] = static_cast<std::uint8_t>(value >> (8 * (options_.bigEndian ? bytes - 1 - i : i)));
    }

    std::size_t headerBytes() const { return wide_ ? 24 : 12; }

    // 13 zero bytes below 7500 and 25 from 7500: a header of zeros plus a zero name length.
    void putNullRecord() { out_.insert(out_.end(), headerBytes() + 1, std::uint8_t{0}); }

    bool fail(const FbxNode& node, const std::string& why)
    {
        error_ = "node \"" + printableName(node.name) + "\": " + why;
        return false;
    }

    bool fitsOffset(std::uint64_t value) const
    {
        return wide_ || value <= std::numeric_limits<std::uint32_t>::max();
    }

    // The header is first written as zeros and patched at the end, because endOffset and
    // propertyBytes are known only after the name, the properties and the children are out.
    // Example, narrow mode, a record "A" with one Int32 starting at 27: header 27-38, length byte
    // 39, name 40, property 41-45 (type byte plus 4), so propertyBytes is 5 and endOffset is 46.
    bool encodeRecord(const FbxNode& node)
    {
        // The name length is stored in a single byte.
        if (node.name.size() > 255)
            return fail(node, "name longer than 255 bytes");
        if (!fitsOffset(node.properties.size()))
            return fail(node, "too many properties");

        const std::size_t start = out_.size();
        out_.insert(out_.end(), headerBytes(), std::uint8_t{0});
        putByte(static_cast<std::uint8_t>(node.name.size()));
        out_.insert(out_.end(), node.name.begin(), node.name.end());

        const std::size_t propertiesStart = out_.size();
        for (const FbxProperty& property : node.properties)
            if (!encodeProperty(node, property))
                return false;
        const std::size_t propertyBytes = out_.size() - propertiesStart;

        // Without a block the record has neither children nor a null record, so endOffset falls
        // right after the properties.
        if (node.hasBlock()) {
            for (const FbxNode& child : node.children)
                if (!encodeRecord(child))
                    return false;
            putNullRecord();
        }

        const std::size_t end = out_.size();
        // end is an absolute file position, so below 7500 the whole file up to this record's end
        // must fit in 32 bits.
        if (!fitsOffset(end) || !fitsOffset(propertyBytes))
            return fail(node, "file grows past 4 GiB, which needs version 7500 or later");
        const std::size_t field = wide_ ? 8 : 4;
        // A node flagged zeroEndOffset gets 0 in place of its end position; the other two fields
        // are written as usual.
        patch(start, node.zeroEndOffset ? 0 : end, field);
        patch(start + field, node.properties.size(), field);
        patch(start + 2 * field, propertyBytes, field);
        return true;
    }

    // S and R share this layout: a uint32 length, then the bytes, with no terminator.
    bool putSized(const FbxNode& node, const std::string& bytes)
    {
        if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
            return fail(node, "string longer than 4 GiB");
        put(static_cast<std::uint32_t>(bytes.size()));
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return true;
    }

    // Elements are put in the file byte order before any compression, so deflated data inflates to
    // bytes already ordered for the file.
    template <typename T>
    static void appendRaw(std::vector<std::uint8_t>& data, const std::vector<T>& values, bool bigEndian)
    {
        for (const T& v : values) {
            if constexpr (std::is_same_v<T, float>) {
                std::uint32_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                appendOrdered(data, bits, bigEndian);
            } else if constexpr (std::is_same_v<T, double>) {
                std::uint64_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                appendOrdered(data, bits, bigEndian);
            } else {
                appendOrdered(data, v, bigEndian);
            }
        }
    }

    template <typename T>
    bool putArray(const FbxNode& node, const FbxProperty& property, const std::vector<T>& values)
    {
        constexpr auto max32 = std::numeric_limits<std::uint32_t>::max();
        if (values.size() > max32)
            return fail(node, "array of more than 2^32 - 1 elements");
        std::vector<std::uint8_t> data;
        data.reserve(values.size() * sizeof(T));
        appendRaw(data, values, options_.bigEndian);

        // Zlib always deflates, Auto deflates once the raw data reaches compressFromBytes (with
        // the default 128, sixteen doubles are deflated and fifteen are not), and any other
        // encoding stays raw.
        const bool deflate = property.encoding == ArrayEncoding::Zlib ||
                             (property.encoding == ArrayEncoding::Auto && data.size() >= options_.compressFromBytes);
        if (deflate) {
            // compressBound gives a worst-case size; compress2 replaces packedSize with the bytes
            // it actually wrote, and resize keeps just those.
            uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
            std::vector<std::uint8_t> packed(packedSize);
            if (compress2(packed.data(), &packedSize, data.data(), static_cast<uLong>(data.size()),
                          Z_DEFAULT_COMPRESSION) != Z_OK)
                return fail(node, "zlib could not compress an array");
            packed.resize(packedSize);
            data.swap(packed);
        }
        if (data.size() > max32)
            return fail(node, "array data longer than 4 GiB");

        // The count is of elements, while the byte length is of the stored data, after deflation
        // when there is any.
        put(static_cast<std::uint32_t>(values.size()));
        put(std::uint32_t{deflate ? 1u : 0u});
        put(static_cast<std::uint32_t>(data.size()));
        out_.insert(out_.end(), data.begin(), data.end());
        return true;
    }

    bool encodeProperty(const FbxNode& node, const FbxProperty& property)
    {
        // The enum's value is written directly as the one-letter type code.
        putByte(static_cast<std::uint8_t>(property.type));
        const auto& v = property.value;
        try {
            switch (property.type) {
            // All integer kinds are held as int64 and narrowed by the cast, keeping only the low
            // bytes: 70000 written as Int16 becomes 4464.
            case PropertyType::Int16: put(static_cast<std::int16_t>(std::get<std::int64_t>(v))); return true;
            case PropertyType::Bool:
            case PropertyType::UInt8:
            case PropertyType::Int8: putByte(static_cast<std::uint8_t>(std::get<std::int64_t>(v))); return true;
            case PropertyType::Int32: put(static_cast<std::int32_t>(std::get<std::int64_t>(v))); return true;
            case PropertyType::Int64: put(std::get<std::int64_t>(v)); return true;
            // Float is held as a double and narrowed to float before its four bytes are written.
            case PropertyType::Float: putFloat(static_cast<float>(std::get<double>(v))); return true;
            case PropertyType::Double: putDouble(std::get<double>(v)); return true;
            case PropertyType::String:
            case PropertyType::Raw: return putSized(node, std::get<std::string>(v));
            case PropertyType::FloatArray: return putArray(node, property, std::get<std::vector<float>>(v));
            case PropertyType::DoubleArray: return putArray(node, property, std::get<std::vector<double>>(v));
            case PropertyType::Int64Array: return putArray(node, property, std::get<std::vector<std::int64_t>>(v));
            case PropertyType::Int32Array: return putArray(node, property, std::get<std::vector<std::int32_t>>(v));
            case PropertyType::BoolArray:
            case PropertyType::ByteArray: return putArray(node, property, std::get<std::vector<std::uint8_t>>(v));
            }
        } catch (const std::bad_variant_access&) {
            return fail(node, std::string("property of type '") + static_cast<char>(property.type) +
                                  "' holds a value of another type");
        }
        // Reached only when the type matches no case, after its type byte was already appended.
        return fail(node, "unknown property type");
    }

    const BinaryOptions& options_;
    std::vector<std::uint8_t>& out_;
    std::string& error_;
    bool wide_;
};

// -- ASCII

template <typename T>
void appendNumber(std::string& out, T value)
{
    char buffer[64];
    // Without a format argument to_chars writes the shortest text that reads back to the same
    // float or double, independent of locale; 64 characters hold any such result or integer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendQuoted(std::string& out, const std::string& text)
{
    // Binary object names "Name\0\1Class" read "Class::Name" in ASCII files.
    std::string shown = text;
    // The explicit length of 2 is needed: a plain "\0\1" literal would build an empty string and
    // match at position 0.
    const std::size_t mark = text.find(std::string("\0\1", 2));
    if (mark != std::string::npos)
        shown = text.substr(mark + 2) + "::" + text.substr(0, mark);
    out += '"';
    for (char c : shown) {
        if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    out += '"';
}

// Full 3-byte groups give four characters each; one leftover byte gives two characters and "==",
// two give three and "=". Empty input gives an empty string.
std::string base64(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        text += {alphabet[n >> 18], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], alphabet[n & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned n = (unsigned char)bytes[i] << 16;
        text += {alphabet[n >> 18], alphabet[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        text += {alphabet[n >> 18], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], '='};
    }
    return text;
}

// Values are joined by bare commas; bytes are widened to int, so they print as decimal numbers.
template <typename T>
std::string joinValues(const std::vector<T>& values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            text += ',';
        if constexpr (std::is_same_v<T, std::uint8_t>)
            appendNumber(text, int{values[i]});
        else
            appendNumber(text, values[i]);
    }
    return text;
}

class AsciiEncoder {
public:
    AsciiEncoder(std::string& out, std::string& error) : out_(out), error_(error) {}

    bool encode(const FbxNode& root, std::uint32_t version)
    {
        out_.clear();
        // The version splits into digits by division: 7400 writes "7.4.0", 7500 writes "7.5.0".
        out_ += "; FBX " + std::to_string(version / 1000) + "." + std::to_string(version % 1000 / 100) + "." +
                std::to_string(version % 100) + " project file\n";
        out_ += "; ----------------------------------------------------\n";
        // Each top-level node is preceded by a blank line; nested nodes are not.
        for (const FbxNode& node : root.children) {
            out_ += '\n';
            if (!encodeNode(node, 0))
                return false;
        }
        return true;
    }

private:
    bool fail(const FbxNode& node, const std::string& why)
    {
        error_ = "node \"" + printableName(node.name) + "\": " + why;
        return false;
    }

    // Array types fall to the default case and write nothing here, since encodeNode writes arrays
    // on its own.
    void appendScalar(const FbxProperty& p)
    {
        const auto& v = p.value;
        switch (p.type) {
        case PropertyType::Bool: {
            // Exporters write flag letters ("Shading: T") bare, small numbers as numbers.
            const auto c = std::get<std::int64_t>(v);
            // Letters are written bare, everything else as a number: 84 writes "T", 1 writes "1".
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                out_ += static_cast<char>(c);
            else
                appendNumber(out_, c);
            break;
        }
        case PropertyType::UInt8:
        case PropertyType::Int8:
        case PropertyType::Int16:
        case PropertyType::Int32:
        case PropertyType::Int64: appendNumber(out_, std::get<std::int64_t>(v)); break;
        // Narrowing first makes the text show float precision rather than the digits of the stored
        // double.
        case PropertyType::Float: appendNumber(out_, static_cast<float>(std::get<double>(v))); break;
        case PropertyType::Double: appendNumber(out_, std::get<double>(v)); break;
        case PropertyType::String: appendQuoted(out_, std::get<std::string>(v)); break;
        // Raw bytes appear as quoted base64, so they stay within the text syntax.
        case PropertyType::Raw: out_ += '"' + base64(std::get<std::string>(v)) + '"'; break;
        default: break;
        }
    }

    bool encodeNode(const FbxNode& node, int depth)
    {
        // The name is written bare before the colon, so empty names and those with a space, colon,
        // brace, quote, comma, newline or tab are refused.
        if (node.name.empty() || node.name.find_first_of(" :{}\",\n\t") != std::string::npos)
            return fail(node, "name cannot be written as an ASCII identifier");
        const std::string indent(depth, '\t');
        out_ += indent + node.name + ": ";

        // Only the last array property is remembered, but any array fails unless it is the node's
        // sole property and the node has no children.
        const FbxProperty* array = nullptr;
        for (const FbxProperty& p : node.properties)
            if (p.isArray())
                array = &p;
        if (array) {
            if (node.properties.size() != 1 || !node.children.empty())
                return fail(node, "an array must be the only content of its node in ASCII");
            std::size_t count = 0;
            std::string values;
            try {
                const auto& v = array->value;
                auto take = [&](const auto& list) {
                    count = list.size();
                    values = joinValues(list);
                };
                switch (array->type) {
                case PropertyType::FloatArray: take(std::get<std::vector<float>>(v)); break;
                case PropertyType::DoubleArray: take(std::get<std::vector<double>>(v)); break;
                case PropertyType::Int64Array: take(std::get<std::vector<std::int64_t>>(v)); break;
                case PropertyType::Int32Array: take(std::get<std::vector<std::int32_t>>(v)); break;
                case PropertyType::BoolArray:
                case PropertyType::ByteArray: take(std::get<std::vector<std::uint8_t>>(v)); break;
                default: break;
                }
            } catch (const std::bad_variant_access&) {
                return fail(node, "array property holds a value of another type");
            }
            // An Int32 array {0,1,2} on a node "Indices" at depth 1 gives "\tIndices: *3 {", then
            // "\t\ta: 0,1,2", then "\t}".
            out_ += "*" + std::to_string(count) + " {\n" + indent + "\ta: " + values + "\n" + indent + "}\n";
            return true;
        }

        try {
            // Scalars are separated by a comma and a space; a node with no properties leaves only
            // "Name: ".
            for (std::size_t i = 0; i < node.properties.size(); ++i) {
                if (i)
                    out_ += ", ";
                appendScalar(node.properties[i]);
            }
        } catch (const std::bad_variant_access&) {
            return fail(node, "property holds a value of another type");
        }

        // Without a block the line ends after the properties and no braces are written.
        if (!node.hasBlock()) {
            out_ += '\n';
            return true;
        }
        out_ += " {\n";
        // Children are written one tab deeper, and the first failure stops the whole document.
        for (const FbxNode& child : node.children)
            if (!encodeNode(child, depth + 1))
                return false;
        out_ += indent + "}\n";
        return true;
    }

    std::string& out_;
    std::string& error_;
};

}  // namespace

bool writeBinary(const FbxNode& root, const BinaryOptions& options, std::vector<std::uint8_t>& out, std::string& error)
{
    return BinaryEncoder(options, out, error).encode(root);
}

bool writeAscii(const FbxNode& root, const AsciiOptions& options, std::string& out, std::string& error)
{
    return AsciiEncoder(out, error).encode(root, options.version);
}

bool saveFbx(const std::string& path, const FbxNode& root, FbxFormat format, std::uint32_t version, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    if (format == FbxFormat::Binary) {
        // BinaryOptions{version} keeps the other options at their defaults: little-endian, with
        // Auto arrays of 128 raw bytes or more deflated.
        if (!writeBinary(root, BinaryOptions{version}, bytes, error))
            return false;
    } else {
        std::string text;
        if (!writeAscii(root, AsciiOptions{version}, text, error))
            return false;
        // The ASCII text is copied into bytes so both formats go through the same file writer.
        bytes.assign(text.begin(), text.end());
    }
    return writeFileAtomically(path, bytes, error);
}

}  // namespace fbxwriter
