// Polygon lookups of a mesh.
#include "fbx/Mesh.h"

namespace fbx {

int Mesh::polygonSize(int i) const {
    if (i < 0 || i >= polygonCount()) return 0;
    const auto index = static_cast<std::size_t>(i);
    // Consecutive offsets give the size: starts {0, 3, 7} make polygon 1 have 7 - 3 = 4 vertices.
    return polygonStarts_[index + 1] - polygonStarts_[index];
}

int Mesh::polygonStart(int i) const {
    if (i <= 0) return 0;
    if (i >= polygonCount()) return polygonVertexTotal();
    return polygonStarts_[static_cast<std::size_t>(i)];
}

int Mesh::polygonVertex(int i, int k) const {
    // An invalid i gives polygonSize 0, so every k fails here before polygonStarts_ is indexed.
    if (k < 0 || k >= polygonSize(i)) return -1;
    return polygonVertices_[static_cast<std::size_t>(polygonStarts_[static_cast<std::size_t>(i)] + k)];
}

}  // namespace fbx
