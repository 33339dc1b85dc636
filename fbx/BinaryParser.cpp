// Binary FBX reader: record tree and property list.
//
// File layout:
//   0   "Kaydara FBX Binary  " 0x00 0x1a
//   22  byte order: 0 little-endian, 1 big-endian (every number from here on)
//   23  u32 version (7100, 7400, ...)
//   27  records, until a record header that is all zeros (then a footer)
// Record (u32 fields before version 7500, u64 from 7500 on):
//   endOffset   absolute offset just past the record; 0 from some exporters
//               on records without children, which then end with their properties
//   numProps    property count
//   propBytes   byte length of the property list
//   u8 nameLen, name bytes
//   properties, then nested records closed by an all-zero record header
// Property: one type byte, then
//   Y i16 | C u8 (bool) | B u8 | Z i8 | I i32 | F f32 | D f64 | L i64
//   S R   u32 length, bytes (S names are "name\0\1Class")
//   f d l i b c   u32 count, u32 encoding (0 raw, 1 zlib), u32 byte length, bytes
#include "fbx/BinaryParser.h"

#include <cstring>

#include "fbx/ByteOrder.h"
#include "fbx/FileData.h"

namespace fbx {

namespace {

constexpr char magic[] = "Kaydara FBX Binary  \x00\x1a";
constexpr std::size_t magicSize = 22;
// Nested records beyond this depth are refused; real files use fewer than 10.
constexpr int maxDepth = 64;
// Deflate cannot expand input by more than about 1032 times.
constexpr std::uint64_t maxInflateRatio = 1032;
// Reading a file: what is read at once, and the array and raw data larger
// than this stay in the file (read again when decoded, or never).
constexpr std::size_t readAhead = std::size_t(16) << 10;
constexpr std::uint64_t keptPayload = std::uint64_t(16) << 10;

bool printable(char c) { return c >= 0x20 && c < 0x7f; }

}  // namespace

bool BinaryParser::hasMagic(const std::uint8_t* data, std::size_t size) {
    return size > 0 && std::memcmp(data, magic, size < magicSize ? size : magicSize) == 0;
}

bool BinaryParser::readHeader(const std::uint8_t* data, std::size_t size, Header& header, std::string& error) {
    if (size < headerSize) {
        error = "binary FBX header is truncated: the file ends at byte " + std::to_string(size) + " of " +
                std::to_string(headerSize);
        return false;
    }
    if (data[magicSize] > 1) {
        error = "binary FBX header names byte order " + std::to_string(data[magicSize]) + " at byte " +
                std::to_string(magicSize) + " (0 or 1)";
        return false;
    }
    header.order = static_cast<ByteOrder>(data[magicSize]);
    header.version = load<std::uint32_t>(data + magicSize + 1, header.order);
    // NOTE: a big-endian file with the version alone little-endian is taken
    // too: versions are four-digit numbers, so only one order gives one.
    const auto little = load<std::uint32_t>(data + magicSize + 1, ByteOrder::Little);
    if (header.version > 0xffff && little <= 0xffff) header.version = little;
    return true;
}

BinaryParser::BinaryParser(const std::uint8_t* data, std::size_t size, const Header& header, Document& document)
    : reader_(data, size), size_(size), wideRecords_(header.version >= 7500), order_(header.order),
      document_(document) {}

BinaryParser::BinaryParser(const FileData& file, const Header& header, Document& document)
    : reader_(file, readAhead), size_(file.size()), wideRecords_(header.version >= 7500), order_(header.order),
      document_(document) {}

bool BinaryParser::fail(std::string& error, const std::string& what, std::uint64_t offset) const {
    error = what + " at byte " + std::to_string(offset);
    return false;
}

// The one place that knows the two record header widths.
bool BinaryParser::readRecordHeader(std::uint64_t pos, std::uint64_t limit, RecordHeader& header,
                                    std::string& error) {
    const std::uint64_t fieldSize = wideRecords_ ? 8 : 4;
    if (limit - pos < 3 * fieldSize + 1)
        return fail(error, limit == size_ ? "truncated file: record header cut short" : "truncated record header", pos);
    const std::uint8_t* p = reader_.need(pos, 3 * fieldSize + 1);
    if (!p) return fail(error, reader_.error(), pos);
    if (wideRecords_) {
        header.endOffset = load<std::uint64_t>(p, order_);
        header.propertyCount = load<std::uint64_t>(p + 8, order_);
        header.propertyBytes = load<std::uint64_t>(p + 16, order_);
    } else {
        header.endOffset = load<std::uint32_t>(p, order_);
        header.propertyCount = load<std::uint32_t>(p + 4, order_);
        header.propertyBytes = load<std::uint32_t>(p + 8, order_);
    }
    header.nameLength = p[3 * fieldSize];
    return true;
}

bool BinaryParser::parse(std::string& error) {
    if (!reader_.start(document_, true, order_, error)) return false;
    std::uint64_t pos = headerSize;
    ElementId previous = noElement;
    bool sawEnd = false;
    // Only the all-zero record ends the top level: a file cut between two
    // records would otherwise pass for a whole scene.
    while (!sawEnd) {
        if (pos == size_) return fail(error, "truncated file: the top-level records stop without their end record", pos);
        if (!parseRecord(pos, size_, Document::root, previous, 0, sawEnd, error)) return false;
    }
    return true;
}

bool BinaryParser::parseRecord(std::uint64_t& pos, std::uint64_t limit, ElementId parent, ElementId& previous,
                               int depth, bool& sawEnd, std::string& error) {
    const std::uint64_t start = pos;
    RecordHeader header;
    if (!readRecordHeader(pos, limit, header, error)) return false;
    const std::uint64_t headerBytes = (wideRecords_ ? 24 : 12) + 1;
    if (header.endOffset == 0 && header.propertyCount == 0 && header.propertyBytes == 0 && header.nameLength == 0) {
        pos = start + headerBytes;
        sawEnd = true;
        return true;
    }
    if (depth >= maxDepth) return fail(error, "records nested deeper than " + std::to_string(maxDepth), start);
    const std::uint64_t propertiesStart = start + headerBytes + header.nameLength;
    std::uint64_t end = header.endOffset;
    if (end == 0) {
        if (propertiesStart > limit || header.propertyBytes > limit - propertiesStart)
            return fail(error, limit == size_ ? "truncated file: property list runs past the end of the file"
                                              : "property list runs past the end of its parent record", start);
        end = propertiesStart + header.propertyBytes;
    }
    if (limit == size_ && end > size_)
        return fail(error, "truncated file: the record ends at byte " + std::to_string(end) + " of a file of " +
                               std::to_string(size_) + " bytes", start);
    if (end > limit || end < propertiesStart)
        return fail(error, "record end offset " + std::to_string(end) + " out of bounds", start);
    if (header.propertyBytes > end - propertiesStart)
        return fail(error, "property list runs past the end of its record", start);

    const std::uint8_t* nameBytes = reader_.need(start + headerBytes, header.nameLength);
    if (!nameBytes) return fail(error, reader_.error(), start);
    const std::string_view name(reinterpret_cast<const char*>(nameBytes), header.nameLength);
    for (char c : name)
        if (!printable(c)) return fail(error, "record name is not printable text", start);
    const ElementId id = document_.addElement(parent, previous, name, start);
    previous = id;

    const std::uint64_t propertiesEnd = propertiesStart + header.propertyBytes;
    if (!parseProperties(propertiesStart, propertiesEnd, header.propertyCount, error)) return false;
    Element& element = document_.mutableElement(id);
    element.propertyCount = static_cast<std::uint32_t>(document_.properties().size() - element.firstProperty);

    pos = propertiesEnd;
    ElementId previousChild = noElement;
    bool childrenEnded = false;
    while (pos < end && !childrenEnded) {
        if (!parseRecord(pos, end, id, previousChild, depth + 1, childrenEnded, error)) return false;
    }
    if (pos != end) return fail(error, "nested records do not end at their parent's end", pos);
    return true;
}

bool BinaryParser::parseProperties(std::uint64_t pos, std::uint64_t end, std::uint64_t count, std::string& error) {
    std::vector<Property>& properties = document_.properties();
    const std::size_t firstOfElement = properties.size();
    for (std::uint64_t i = 0; i < count; ++i) {
        if (pos >= end) return fail(error, "property list holds fewer properties than declared", pos);
        const std::uint64_t typeOffset = pos;
        const std::uint8_t* typeByte = reader_.need(pos++, 1);
        if (!typeByte) return fail(error, reader_.error(), typeOffset);
        const char type = static_cast<char>(*typeByte);
        const std::uint64_t remaining = end - pos;
        if (const std::size_t size = binaryScalarSize(type)) {
            if (remaining < size) return fail(error, std::string("truncated '") + type + "' property", typeOffset);
            if (!reader_.need(pos, size)) return fail(error, reader_.error(), typeOffset);
            // Extend the previous property of this element when it is a run of the same type.
            if (properties.size() > firstOfElement && properties.back().type == type &&
                properties.back().count < 0xffffffffu) {
                ++properties.back().count;
                properties.back().length += size + 1;
            } else {
                Property p;
                p.type = type;
                p.offset = pos;
                p.length = size;
                properties.push_back(p);
            }
            pos += size;
            continue;
        }
        if (type == 'S' || type == 'R') {
            if (remaining < 4) return fail(error, "truncated string property", typeOffset);
            const std::uint8_t* lengthBytes = reader_.need(pos, 4);
            if (!lengthBytes) return fail(error, reader_.error(), typeOffset);
            const std::uint32_t length = load<std::uint32_t>(lengthBytes, order_);
            if (length > remaining - 4) return fail(error, "string property runs past its record", typeOffset);
            Property p;
            p.type = type;
            p.offset = pos + 4;
            p.length = length;
            // Raw data (embedded media) is never read as text.
            if (type == 'R' && length > keptPayload) {
                p.resident = !reader_.letGo(p.offset, p.offset + length);
            } else if (!reader_.need(p.offset, length)) {
                return fail(error, reader_.error(), typeOffset);
            }
            properties.push_back(p);
            pos += 4 + static_cast<std::uint64_t>(length);
            continue;
        }
        if (const std::size_t elementSize = arrayElementSize(type)) {
            if (remaining < 12) return fail(error, "truncated array property", typeOffset);
            const std::uint8_t* arrayHeader = reader_.need(pos, 12);
            if (!arrayHeader) return fail(error, reader_.error(), typeOffset);
            const std::uint32_t arrayCount = load<std::uint32_t>(arrayHeader, order_);
            const std::uint32_t encoding = load<std::uint32_t>(arrayHeader + 4, order_);
            const std::uint32_t byteLength = load<std::uint32_t>(arrayHeader + 8, order_);
            if (byteLength > remaining - 12) return fail(error, "array property runs past its record", typeOffset);
            const std::uint64_t decodedBytes = static_cast<std::uint64_t>(arrayCount) * elementSize;
            if (encoding == 0) {
                if (decodedBytes != byteLength)
                    return fail(error, "raw array of " + std::to_string(arrayCount) + " values has " +
                                           std::to_string(byteLength) + " bytes", typeOffset);
            } else if (encoding == 1) {
                if (decodedBytes > static_cast<std::uint64_t>(byteLength) * maxInflateRatio)
                    return fail(error, "compressed array declares " + std::to_string(arrayCount) +
                                           " values, more than its " + std::to_string(byteLength) +
                                           " bytes can hold", typeOffset);
            } else {
                return fail(error, "unknown array encoding " + std::to_string(encoding), typeOffset);
            }
            Property p;
            p.type = type;
            p.offset = pos + 12;
            p.length = byteLength;
            p.count = arrayCount;
            p.encoding = static_cast<std::uint8_t>(encoding);
            if (byteLength > keptPayload) {
                p.resident = !reader_.letGo(p.offset, p.offset + byteLength);
            } else if (!reader_.need(p.offset, byteLength)) {
                return fail(error, reader_.error(), typeOffset);
            }
            properties.push_back(p);
            pos += 12 + static_cast<std::uint64_t>(byteLength);
            continue;
        }
        return fail(error, std::string("unknown property type 0x") + "0123456789abcdef"[(type >> 4) & 15] +
                               "0123456789abcdef"[type & 15], typeOffset);
    }
    if (pos != end) return fail(error, "property list length does not match its properties", pos);
    return true;
}

}  // namespace fbx
