// The parsed node tree of one FBX file, binary or ASCII, before any meaning
// is given to it. Elements and properties are views into the file's bytes:
// strings, numbers and arrays are decoded only when asked for. A document
// read from a file keeps in its own memory only the bytes it refers to;
// large arrays and long number lists stay in the file until decoded.
//
// NOTE: scalar properties that follow each other with one type are kept as a
// single "run" (a 6.x binary array is thousands of D properties; an ASCII
// number list is one text span, or a few for a long list, which are then
// decoded in parallel). A run of n values counts as n values.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fbx/ByteOrder.h"

namespace fbx {

using ElementId = std::uint32_t;
inline constexpr ElementId noElement = 0xffffffffu;

// One property (or run of scalar properties) of an element.
// type: binary code Y C B Z I F D L (scalar runs), S R (string, raw),
// f d l i b c (arrays); ASCII: 'N' (run of number tokens), 'S' (quoted string),
// 'W' (bare word), '*' (array length; the values are in child "a").
struct Property {
    std::uint64_t offset = 0;   // first payload byte in the file
    std::uint64_t length = 0;   // payload bytes: string, raw, array data, ASCII run text
    std::uint32_t count = 1;    // values in a run, elements of an array
    char type = 0;
    std::uint8_t encoding = 0;  // arrays: 0 raw, 1 zlib; ASCII strings: 1 when
                                // unescaped, `offset` then counts decoded strings
    bool resident = true;       // its bytes are in the document's memory; if not,
                                // they are read from the file (arrays, long lists)
};

// One node record ("Name: values { children }").
struct Element {
    std::string_view name;
    std::uint64_t offset = 0;  // where the record starts, for error texts
    std::uint32_t firstProperty = 0;
    std::uint32_t propertyCount = 0;
    ElementId firstChild = noElement;
    ElementId nextSibling = noElement;
};

class Document {
public:
    Document() = default;
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // A document over bytes that stay in memory, all of them, while it lives.
    void reset(const std::uint8_t* data, std::size_t size, bool binary, ByteOrder order = ByteOrder::Little);
    // A document of a file of `size` bytes that a FileReader fills; false
    // when its memory cannot be reserved.
    [[nodiscard]] bool resetForFile(std::size_t size, bool binary, ByteOrder order, std::string& error);

    bool binary() const { return binary_; }
    ByteOrder byteOrder() const { return order_; }
    std::size_t size() const { return size_; }
    // The bytes from file offset `offset` on; only for bytes of resident
    // properties and element names.
    const std::uint8_t* bytes(std::uint64_t offset) const;

    // Element 0 is a nameless root whose children are the top-level records.
    static constexpr ElementId root = 0;
    const Element& element(ElementId id) const { return elements_[id]; }
    std::size_t elementCount() const { return elements_.size(); }
    ElementId firstChild(ElementId id) const { return elements_[id].firstChild; }
    ElementId nextSibling(ElementId id) const { return elements_[id].nextSibling; }
    // First child with that name, or noElement.
    ElementId findChild(ElementId parent, std::string_view name) const;
    const Property& property(std::uint32_t index) const { return properties_[index]; }

    // Logical values (a run of n counts n).
    std::size_t valueCount(ElementId id) const;
    // How many values at the start are strings (or bare words).
    std::size_t leadingStringCount(ElementId id) const;
    // False when value i is missing or of another kind. Numbers convert
    // between integer and floating point; integerValue refuses fractions.
    bool stringValue(ElementId id, std::size_t i, std::string_view& out) const;
    bool numberValue(ElementId id, std::size_t i, double& out) const;
    bool integerValue(ElementId id, std::size_t i, std::int64_t& out) const;

    // "byte 1234" (binary) or "line 56" (ASCII). Inside a number list that
    // is not resident: the line where the list starts.
    std::string location(std::uint64_t offset) const;
    // ASCII: the newlines before `offset`, under the same limit.
    std::uint64_t newlinesBefore(std::uint64_t offset) const;

    // Building, for the parsers.
    ElementId addElement(ElementId parent, ElementId previousSibling, std::string_view name, std::uint64_t offset);
    Element& mutableElement(ElementId id) { return elements_[id]; }
    std::vector<Property>& properties() { return properties_; }
    // Keeps the text of a string the file wrote with escapes; returns its index.
    std::uint64_t addDecodedString(std::string text);

    // Where the file's bytes are, for the FileReader: from `offset` up to the
    // next span's, at memory offset `offset - delta` when kept; a span not
    // kept has nothing in memory. `newlines`: before `offset` (ASCII).
    struct Span {
        std::uint64_t offset = 0;
        std::uint64_t delta = 0;
        std::uint64_t newlines = 0;
        bool kept = true;
    };
    std::uint8_t* store() { return store_; }
    std::vector<Span>& spans() { return spans_; }
    // Bytes before this file offset have been read (or let go).
    void setLoaded(std::uint64_t end) { loaded_ = end; }

private:
    const Span& spanOf(std::uint64_t offset) const;
    void releaseStore();

    // The property holding value i, and i's index within it.
    const Property* locate(ElementId id, std::size_t i, std::size_t& within) const;
    // Token `within` of a run of ASCII numbers, as [begin, end).
    std::pair<const char*, const char*> asciiToken(const Property& run, std::size_t within) const;

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::uint8_t* store_ = nullptr;  // owned: a file's kept bytes
    std::size_t storeSize_ = 0;
    std::vector<Span> spans_;
    std::uint64_t loaded_ = 0;
    bool binary_ = false;
    ByteOrder order_ = ByteOrder::Little;
    std::vector<Element> elements_;
    std::vector<Property> properties_;
    std::deque<std::string> decodedStrings_;  // a deque: views into them stay valid
};

// Parses one number token of ASCII text; false when it is not a whole number
// of that kind. Shared by value access and array decoding.
bool parseAsciiNumber(const char* begin, const char* end, double& out);
bool parseAsciiInteger(const char* begin, const char* end, std::int64_t& out);
// Whether `c` separates ASCII tokens: white space or a comma.
bool isSeparator(char c);
// Token boundaries inside an ASCII number run: skips separators (spaces,
// commas, ";" comments) from `p`, returns the token start and sets `tokenEnd`.
const char* nextAsciiToken(const char* p, const char* end, const char*& tokenEnd);
// Size of one binary scalar of type Y C B Z I F D L, 0 for anything else.
std::size_t binaryScalarSize(char type);
// Size of one element of a binary array of type b c i f l d, 0 for anything else.
std::size_t arrayElementSize(char type);
// One binary scalar at `p`: integers (`integral`) in both outputs, floating
// point in `asDouble` only. False for a type that is not a scalar.
bool loadBinaryScalar(const std::uint8_t* p, char type, ByteOrder order, double& asDouble, std::int64_t& asInteger,
                      bool& integral);

}  // namespace fbx
