// Decoding the arrays of a whole scene at once: each array is independent,
// so they are spread over worker threads that live only inside
// decodeArrays. Workers touch nothing but the document's bytes, the file
// (read with pread), their own decoder and the destination buffer of the
// job they hold.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fbx/Buffer.h"
#include "fbx/Document.h"
#include "fbx/Vector.h"

namespace fbx {

class FileData;

// One array and where its values go: points (x, y, z triples), doubles or
// 32-bit integers. An array of `width`-value items (3 for points) whose count
// is not a multiple of it is refused, never cut to its whole items.
struct ArrayJob {
    using Target = std::variant<Buffer<Vector4>*, Buffer<double>*, Buffer<std::int32_t>*>;

    ElementId element = noElement;
    Target out;
    std::size_t width = 1;
    bool ok = true;
    std::string error;  // what and where, when !ok
};

// Decodes every job on up to `threads` threads, largest parts first, and
// returns once all are done; each job keeps its own outcome (that of its
// first failing part; an exception a decoder throws is one). What the
// document does not keep is read from `file`. No part starts whose working
// memory and output would take the memory in use beyond the final size of
// all arrays plus a margin.
void decodeArrays(const Document& document, const FileData* file, std::vector<ArrayJob>& jobs, unsigned threads);

// The threads an import uses: one per core, at most 16.
unsigned decodeThreads();

}  // namespace fbx
