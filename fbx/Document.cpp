// Value access on the parsed node tree.
#include "fbx/Document.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "fbx/ByteOrder.h"

namespace fbx {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; }

namespace {

// Only the letters of `text` are folded to lower case, so `lowerCase` must already be all lower
// case; a length mismatch fails before any letter is compared.
bool sameLetters(std::string_view text, std::string_view lowerCase) {
    if (text.size() != lowerCase.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lowerCase[i]) return false;
    }
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What exporters and C runtimes print for infinities and NaNs, in any letter
// case: inf, infinity, infty, nan, snan, qnan; "nan(" with anything after it
// (the token ends at the next separator); and the MSVC forms: digits, ".#",
// INF, IND, NAN, QNAN or SNAN, any digits ("1.#INF00", "-0.#INF", "2.#IND12").
bool parseNonFinite(std::string_view text, double& out) {
    // The sign is taken off first so that both the plain words and the digit-led forms are matched
    // on the rest; it only flips the infinity, since every NaN comes out as the same quiet NaN.
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const double infinity = std::numeric_limits<double>::infinity() * (negative ? -1.0 : 1.0);
    std::size_t digits = 0;
    while (digits < text.size() && isDigit(text[digits])) ++digits;
    // Digit-led form, e.g. "-1.#INF00": the sign is gone, one digit and ".#" are dropped, leaving
    // "INF00"; trailing digits are stripped to "INF", which gives negative infinity. "2.#IND12"
    // becomes "IND", which gives NaN.
    if (digits > 0 && text.compare(digits, 2, ".#") == 0) {
        text.remove_prefix(digits + 2);
        while (!text.empty() && isDigit(text.back())) text.remove_suffix(1);
        if (sameLetters(text, "inf")) {
            out = infinity;
            return true;
        }
        if (!sameLetters(text, "ind") && !sameLetters(text, "nan") && !sameLetters(text, "qnan") &&
            !sameLetters(text, "snan"))
            return false;
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (sameLetters(text, "inf") || sameLetters(text, "infinity") || sameLetters(text, "infty")) {
        out = infinity;
        return true;
    }
    // Only "nan(" is tested as a prefix; the other words must match the whole token. substr(0, 4)
    // on a shorter text just yields the shorter text, which then fails the length check.
    if (sameLetters(text.substr(0, 4), "nan(") || sameLetters(text, "nan") || sameLetters(text, "snan") ||
        sameLetters(text, "qnan")) {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    return false;
}

}  // namespace

// `asInteger` is left untouched for 'F' and 'D', and `integral` tells the caller which output is
// exact; for integer types `asDouble` is filled too. 'C' and 'B' read as unsigned bytes, 'Z' as a
// signed one.
bool loadBinaryScalar(const std::uint8_t* p, char type, ByteOrder order, double& asDouble, std::int64_t& asInteger,
                      bool& integral) {
    integral = true;
    switch (type) {
    case 'C': case 'B': asInteger = p[0]; break;
    case 'Z': asInteger = static_cast<std::int8_t>(p[0]); break;
    case 'Y': asInteger = load<std::int16_t>(p, order); break;
    case 'I': asInteger = load<std::int32_t>(p, order); break;
    case 'L': asInteger = load<std::int64_t>(p, order); break;
    case 'F': asDouble = load<float>(p, order); integral = false; break;
    case 'D': asDouble = load<double>(p, order); integral = false; break;
    default: return false;
    }
    if (integral) asDouble = static_cast<double>(asInteger);
    return true;
}

// Zero means the type is not a binary scalar; callers use that to route to the string or array
// paths, and to decide whether a property counts as a run of `count` values.
std::size_t binaryScalarSize(char type) {
    switch (type) {
    case 'C': case 'B': case 'Z': return 1;
    case 'Y': return 2;
    case 'I': case 'F': return 4;
    case 'D': case 'L': return 8;
    default: return 0;
    }
}

std::size_t arrayElementSize(char type) {
    switch (type) {
    case 'b': case 'c': return 1;
    case 'i': case 'f': return 4;
    case 'l': case 'd': return 8;
    default: return 0;
    }
}

// std::from_chars does not take a leading '+', so it is skipped here; the parse must consume the
// whole token, and only then are the non-finite spellings tried on the full text, sign included.
bool parseAsciiNumber(const char* begin, const char* end, double& out) {
    const char* digits = begin != end && *begin == '+' ? begin + 1 : begin;
    const auto result = std::from_chars(digits, end, out);
    if (result.ec == std::errc() && result.ptr == end) return true;
    return parseNonFinite(std::string_view(begin, static_cast<std::size_t>(end - begin)), out);
}

bool parseAsciiInteger(const char* begin, const char* end, std::int64_t& out) {
    if (begin != end && *begin == '+') ++begin;
    const auto result = std::from_chars(begin, end, out);
    if (result.ec == std::errc() && result.ptr == end) return true;
    // "3.0" or "1e2" written for an integer: accept when the value is whole.
    double value = 0.0;
    // E.g. "1e2" gives 100.0, which is whole and so becomes 100; "2.5" and non-finite values fail.
    // The 9.0e18 bound stays below the int64 limit of about 9.22e18, so the cast stays in range.
    if (!parseAsciiNumber(begin, end, value) || !std::isfinite(value) || value != std::floor(value)) return false;
    if (std::fabs(value) > 9.0e18) return false;
    out = static_cast<std::int64_t>(value);
    return true;
}

// Separators are skipped, and a ';' skips to the end of its line as a comment; the token then runs
// up to the next separator or ';'. With nothing left, both the start and `tokenEnd` equal `end`.
const char* nextAsciiToken(const char* p, const char* end, const char*& tokenEnd) {
    while (p < end) {
        if (isSeparator(*p)) {
            ++p;
        } else if (*p == ';') {
            while (p < end && *p != '\n') ++p;
        } else {
            break;
        }
    }
    const char* start = p;
    while (p < end && !isSeparator(*p) && *p != ';') ++p;
    tokenEnd = p;
    return start;
}

Document::~Document() { releaseStore(); }

void Document::releaseStore() {
    if (store_) munmap(store_, storeSize_);
    store_ = nullptr;
    storeSize_ = 0;
}

void Document::reset(const std::uint8_t* data, std::size_t size, bool binary, ByteOrder order) {
    releaseStore();
    data_ = data;
    size_ = size;
    binary_ = binary;
    order_ = order;
    elements_.clear();
    properties_.clear();
    decodedStrings_.clear();
    // Element 0 is the root that top-level elements hang from, and the single default span maps
    // every offset to the data unshifted until spans are added.
    elements_.push_back(Element{});
    spans_.assign(1, Span{});
    loaded_ = size;
}

// NOTE: the store is reserved at the file's size, which the kept bytes never
// exceed, so that it never moves and names can view into it. Only the pages
// written are ever backed; large pages, since it is filled front to back.
bool Document::resetForFile(std::size_t size, bool binary, ByteOrder order, std::string& error) {
    reset(nullptr, size, binary, order);
    loaded_ = 0;
    // At least one byte is reserved, because mmap refuses a zero length; pages are only backed
    // once written, so reserving the whole file size costs no memory up front.
    storeSize_ = std::max<std::size_t>(size, 1);
    void* store = mmap(nullptr, storeSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (store == MAP_FAILED) {
        storeSize_ = 0;
        error = std::string("cannot reserve memory for the file: ") + std::strerror(errno);
        return false;
    }
    madvise(store, storeSize_, MADV_HUGEPAGE);
    store_ = static_cast<std::uint8_t*>(store);
    data_ = store_;
    return true;
}

const Document::Span& Document::spanOf(std::uint64_t offset) const {
    // The search starts past span 0, so the result is the last span whose offset is at most
    // `offset`, and span 0 is the fallback. E.g. with spans at 0, 100 and 500, offset 300 stops at
    // 500 and steps back to the span at 100.
    const auto after = std::upper_bound(spans_.begin() + 1, spans_.end(), offset,
                                        [](std::uint64_t o, const Span& span) { return o < span.offset; });
    return *(after - 1);
}

// A span's delta is the count of bytes let go before it, so the file offset is shifted back by
// that amount to index the kept bytes.
const std::uint8_t* Document::bytes(std::uint64_t offset) const { return data_ + (offset - spanOf(offset).delta); }

ElementId Document::addElement(ElementId parent, ElementId previousSibling, std::string_view name, std::uint64_t offset) {
    const auto id = static_cast<ElementId>(elements_.size());
    Element element;
    element.name = name;
    element.offset = offset;
    // Properties pushed after this call belong to the new element; `propertyCount` is left at its
    // default and is set by the parser once they are read.
    element.firstProperty = static_cast<std::uint32_t>(properties_.size());
    elements_.push_back(element);
    // Siblings are linked as they arrive, so the caller must pass back the id it got for the
    // previous sibling, or noElement for the first child.
    if (previousSibling != noElement) {
        elements_[previousSibling].nextSibling = id;
    } else {
        elements_[parent].firstChild = id;
    }
    return id;
}

std::uint64_t Document::addDecodedString(std::string text) {
    decodedStrings_.push_back(std::move(text));
    return decodedStrings_.size() - 1;
}

ElementId Document::findChild(ElementId parent, std::string_view name) const {
    for (ElementId child = firstChild(parent); child != noElement; child = nextSibling(child))
        if (elements_[child].name == name) return child;
    return noElement;
}

std::size_t Document::valueCount(ElementId id) const {
    const Element& e = elements_[id];
    std::size_t count = 0;
    for (std::uint32_t i = 0; i < e.propertyCount; ++i) {
        const Property& p = properties_[e.firstProperty + i];
        // Binary scalar runs and ASCII number runs ('N') hold `count` values each; every other
        // property, including an array, counts as one value.
        count += (binaryScalarSize(p.type) != 0 || p.type == 'N') ? p.count : 1;
    }
    return count;
}

std::size_t Document::leadingStringCount(ElementId id) const {
    const Element& e = elements_[id];
    std::size_t count = 0;
    while (count < e.propertyCount && (properties_[e.firstProperty + count].type == 'S' ||
                                       properties_[e.firstProperty + count].type == 'W'))
        ++count;
    return count;
}

// Walks the properties, subtracting each one's value count. E.g. with an S then a D run of 3, i =
// 2 skips the S (i becomes 1) and lands on the D run with `within` = 1.
const Property* Document::locate(ElementId id, std::size_t i, std::size_t& within) const {
    const Element& e = elements_[id];
    for (std::uint32_t k = 0; k < e.propertyCount; ++k) {
        const Property& p = properties_[e.firstProperty + k];
        const std::size_t n = (binaryScalarSize(p.type) != 0 || p.type == 'N') ? p.count : 1;
        if (i < n) {
            within = i;
            return &p;
        }
        i -= n;
    }
    return nullptr;
}

std::pair<const char*, const char*> Document::asciiToken(const Property& run, std::size_t within) const {
    const char* cursor = reinterpret_cast<const char*>(bytes(run.offset));
    const char* end = cursor + run.length;
    const char* token = cursor;
    const char* tokenEnd = cursor;
    // Tokens are found by scanning from the start of the run, so reaching value k reads k + 1
    // tokens; the cost grows with the position in the list.
    for (std::size_t k = 0; k <= within; ++k) {
        token = nextAsciiToken(cursor, end, tokenEnd);
        cursor = tokenEnd;
    }
    return {token, tokenEnd};
}

bool Document::stringValue(ElementId id, std::size_t i, std::string_view& out) const {
    std::size_t within = 0;
    const Property* p = locate(id, i, within);
    if (!p || (p->type != 'S' && p->type != 'W')) return false;
    // For an ASCII string with encoding 1, `offset` holds an index into the decoded strings, not a
    // file position.
    if (p->type == 'S' && !binary_ && p->encoding == 1) {
        out = decodedStrings_[static_cast<std::size_t>(p->offset)];
        return true;
    }
    out = std::string_view(reinterpret_cast<const char*>(bytes(p->offset)), static_cast<std::size_t>(p->length));
    return true;
}

bool Document::numberValue(ElementId id, std::size_t i, double& out) const {
    std::size_t within = 0;
    const Property* p = locate(id, i, within);
    // A property whose bytes were let go is not resident, and its values are not served here.
    if (!p || !p->resident) return false;
    if (p->type == 'N') {
        const auto [token, tokenEnd] = asciiToken(*p, within);
        return parseAsciiNumber(token, tokenEnd, out);
    }
    const std::size_t size = binaryScalarSize(p->type);
    if (size == 0) return false;
    std::int64_t integer = 0;
    bool integral = false;
    // Each value of a binary run is preceded by its own type byte, hence the stride of size + 1:
    // the third 'D' (within 2) sits 18 bytes past the run's offset.
    return loadBinaryScalar(bytes(p->offset) + within * (size + 1), p->type, order_, out, integer, integral);
}

bool Document::integerValue(ElementId id, std::size_t i, std::int64_t& out) const {
    std::size_t within = 0;
    const Property* p = locate(id, i, within);
    if (!p || !p->resident) return false;
    if (p->type == 'N') {
        const auto [token, tokenEnd] = asciiToken(*p, within);
        return parseAsciiInteger(token, tokenEnd, out);
    }
    const std::size_t size = binaryScalarSize(p->type);
    if (size == 0) return false;
    double asDouble = 0.0;
    bool integral = false;
    if (!loadBinaryScalar(bytes(p->offset) + within * (size + 1), p->type, order_, asDouble, out, integral))
        return false;
    if (integral) return true;
    // A float or double counts as an integer only when it is finite, whole and no larger than
    // 9.0e18 in magnitude.
    if (!std::isfinite(asDouble) || asDouble != std::floor(asDouble) || std::fabs(asDouble) > 9.0e18) return false;
    out = static_cast<std::int64_t>(asDouble);
    return true;
}

std::string Document::location(std::uint64_t offset) const {
    if (binary_) return "byte " + std::to_string(offset);
    // Binary files report byte offsets and ASCII files report lines, numbered from 1.
    return "line " + std::to_string(newlinesBefore(offset) + 1);
}

std::uint64_t Document::newlinesBefore(std::uint64_t offset) const {
    const Span& span = spanOf(offset);
    // A span whose text was let go carries its newline count up front; a kept span counts the
    // newlines in its own bytes, up to the offset, the file size or what is loaded, whichever
    // comes first.
    if (!span.kept) return span.newlines;
    const std::uint64_t end = std::min<std::uint64_t>({offset, size_, loaded_});
    if (end <= span.offset) return span.newlines;
    const std::uint8_t* from = data_ + (span.offset - span.delta);
    return span.newlines + static_cast<std::uint64_t>(std::count(from, from + (end - span.offset), std::uint8_t('\n')));
}

}  // namespace fbx
