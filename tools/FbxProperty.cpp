/*
 * Builds typed FBX property values. Each factory pairs a type code with the variant alternative
 * stored for it: integer scalars widened to int64, floats widened to double, and arrays kept as
 * their vectors. isArray separates the six array codes from the rest, and objectName forms the
 * binary name-and-class string.
 */
#include "tools/FbxProperty.h"

#include <utility>

namespace fbxwriter {

FbxProperty FbxProperty::int16(std::int16_t v) { return {PropertyType::Int16, ArrayEncoding::Auto, std::int64_t{v}}; }
FbxProperty FbxProperty::boolean(bool v) { return {PropertyType::Bool, ArrayEncoding::Auto, std::int64_t{v ? 1 : 0}}; }
FbxProperty FbxProperty::character(char v)
{
    // Casts through unsigned char so characters above 127 become 128..255 rather than negative
    // numbers; 'T' is stored as 84.
    return {PropertyType::Bool, ArrayEncoding::Auto, std::int64_t{static_cast<unsigned char>(v)}};
}
FbxProperty FbxProperty::uint8(std::uint8_t v) { return {PropertyType::UInt8, ArrayEncoding::Auto, std::int64_t{v}}; }
FbxProperty FbxProperty::int8(std::int8_t v) { return {PropertyType::Int8, ArrayEncoding::Auto, std::int64_t{v}}; }
FbxProperty FbxProperty::int32(std::int32_t v) { return {PropertyType::Int32, ArrayEncoding::Auto, std::int64_t{v}}; }
// Stored widened to double; only the Float type code records that it came from a float.
FbxProperty FbxProperty::float32(float v) { return {PropertyType::Float, ArrayEncoding::Auto, double{v}}; }
FbxProperty FbxProperty::float64(double v) { return {PropertyType::Double, ArrayEncoding::Auto, v}; }
FbxProperty FbxProperty::int64(std::int64_t v) { return {PropertyType::Int64, ArrayEncoding::Auto, v}; }
FbxProperty FbxProperty::string(std::string v) { return {PropertyType::String, ArrayEncoding::Auto, std::move(v)}; }
FbxProperty FbxProperty::raw(std::string bytes) { return {PropertyType::Raw, ArrayEncoding::Auto, std::move(bytes)}; }

// Array factories take the caller's encoding, while the scalar factories above always set Auto.
FbxProperty FbxProperty::floatArray(std::vector<float> v, ArrayEncoding e) { return {PropertyType::FloatArray, e, std::move(v)}; }
FbxProperty FbxProperty::doubleArray(std::vector<double> v, ArrayEncoding e) { return {PropertyType::DoubleArray, e, std::move(v)}; }
FbxProperty FbxProperty::int64Array(std::vector<std::int64_t> v, ArrayEncoding e) { return {PropertyType::Int64Array, e, std::move(v)}; }
FbxProperty FbxProperty::int32Array(std::vector<std::int32_t> v, ArrayEncoding e) { return {PropertyType::Int32Array, e, std::move(v)}; }
FbxProperty FbxProperty::boolArray(std::vector<std::uint8_t> v, ArrayEncoding e) { return {PropertyType::BoolArray, e, std::move(v)}; }
FbxProperty FbxProperty::byteArray(std::vector<std::uint8_t> v, ArrayEncoding e) { return {PropertyType::ByteArray, e, std::move(v)}; }

// True for the six lowercase array codes f d l i b c; every scalar code and the S and R strings
// give false.
bool FbxProperty::isArray() const
{
    switch (type) {
    case PropertyType::FloatArray:
    case PropertyType::DoubleArray:
    case PropertyType::Int64Array:
    case PropertyType::Int32Array:
    case PropertyType::BoolArray:
    case PropertyType::ByteArray:
        return true;
    default:
        return false;
    }
}

// Appending keeps the embedded zero byte, which a C-string constructor would cut off;
// objectName("Cube", "Model") gives 4 + 2 + 5 = 11 bytes.
std::string objectName(const std::string& name, const std::string& className)
{
    std::string result = name;
    result += '\0';
    result += '\1';
    result += className;
    return result;
}

}  // namespace fbxwriter
