// One typed value of an FBX node, as the binary format stores it: the scalar
// codes Y C B Z I F D L, the byte strings S and R, and the arrays f d l i b c.
// Plain data for the writers; it knows nothing of what a node means.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace fbxwriter {

// The type code is the byte that precedes the value in a binary file.
enum class PropertyType : char {
    Int16 = 'Y',
    Bool = 'C',
    UInt8 = 'B',
    Int8 = 'Z',
    Int32 = 'I',
    Float = 'F',
    Double = 'D',
    Int64 = 'L',
    String = 'S',
    Raw = 'R',
    FloatArray = 'f',
    DoubleArray = 'd',
    Int64Array = 'l',
    Int32Array = 'i',
    BoolArray = 'b',
    ByteArray = 'c',
};

// How the binary writer stores an array: Auto deflates arrays from a size set
// in the writer's options; Raw and Zlib force encoding 0 or 1.
enum class ArrayEncoding { Auto, Raw, Zlib };

struct FbxProperty {
    PropertyType type = PropertyType::Int32;
    ArrayEncoding encoding = ArrayEncoding::Auto;
    // Y C B Z I L hold an int64, F D a double, S R a byte string, the arrays their
    // vector (b as bytes 0/1, c as bytes). The factories below keep type and value consistent.
    std::variant<std::int64_t, double, std::string, std::vector<float>, std::vector<double>,
                 std::vector<std::int64_t>, std::vector<std::int32_t>, std::vector<std::uint8_t>>
        value;

    static FbxProperty int16(std::int16_t v);
    static FbxProperty boolean(bool v);
    // 'C' holding a character, as in "Shading: T".
    static FbxProperty character(char v);
    static FbxProperty uint8(std::uint8_t v);
    static FbxProperty int8(std::int8_t v);
    static FbxProperty int32(std::int32_t v);
    static FbxProperty float32(float v);
    static FbxProperty float64(double v);
    static FbxProperty int64(std::int64_t v);
    static FbxProperty string(std::string v);
    static FbxProperty raw(std::string bytes);
    static FbxProperty floatArray(std::vector<float> v, ArrayEncoding e = ArrayEncoding::Auto);
    static FbxProperty doubleArray(std::vector<double> v, ArrayEncoding e = ArrayEncoding::Auto);
    static FbxProperty int64Array(std::vector<std::int64_t> v, ArrayEncoding e = ArrayEncoding::Auto);
    static FbxProperty int32Array(std::vector<std::int32_t> v, ArrayEncoding e = ArrayEncoding::Auto);
    static FbxProperty boolArray(std::vector<std::uint8_t> v, ArrayEncoding e = ArrayEncoding::Auto);
    static FbxProperty byteArray(std::vector<std::uint8_t> v, ArrayEncoding e = ArrayEncoding::Auto);

    bool isArray() const;
};

// An object name as 7.x binary files store it: name, 0x00 0x01, class
// ("Cube\0\1Model"). The ASCII writer turns it into "Model::Cube".
std::string objectName(const std::string& name, const std::string& className);

}  // namespace fbxwriter
