// Mesh conversion. All vertex data are per control point, so values that the
// file stores per polygon vertex or per polygon are gathered onto the control
// points they reach: normals summed and normalised, texture coordinates first
// come first served. A seam (one control point, two UVs) keeps one of them.
#include "resources/MeshConversion.h"

#include "fbx/Mesh.h"
#include "fbx/Node.h"
#include "resources/ResourceManager.h"
#include "scene/Math.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const char* const meshShaderPath = "shaders/simple.shader";

// Polygons worth drawing: three or more vertices, every one of them a control
// point. A polygon whose index lies past the control points (the reader keeps
// such files) is dropped here, never sent to GL; the rest are drawn.
std::vector<char> drawablePolygons(const fbx::Mesh& mesh)
{
    const auto pointCount = static_cast<std::uint32_t>(mesh.controlPointCount());
    const std::int32_t* vertices = mesh.polygonVertices();
    std::vector<char> drawable(static_cast<size_t>(mesh.polygonCount()), 0);
    for (int i = 0; i < mesh.polygonCount(); ++i) {
        const int end = mesh.polygonStart(i + 1);
        bool inRange = end - mesh.polygonStart(i) >= 3;
        for (int k = mesh.polygonStart(i); k < end && inRange; ++k)
            inRange = static_cast<std::uint32_t>(vertices[k]) < pointCount;
        drawable[static_cast<size_t>(i)] = inRange;
    }
    return drawable;
}

// visit(polygon, polygonVertex, controlPoint) for every vertex of every
// drawable polygon; polygonVertex counts over all polygons, dropped ones too,
// as the file's per-polygon-vertex arrays do.
template <typename Visit>
void forEachPolygonVertex(const fbx::Mesh& mesh, const std::vector<char>& drawable, Visit visit)
{
    for (int i = 0; i < mesh.polygonCount(); ++i) {
        if (!drawable[static_cast<size_t>(i)])
            continue;
        const int start = mesh.polygonStart(i);
        for (int k = 0; k < mesh.polygonSize(i); ++k)
            visit(i, start + k, mesh.polygonVertex(i, k));
    }
}

// Position of item `item`'s value in the direct array. Index is the older
// name of IndexToDirect. A missing index gives -1, which reads as a zero value.
int valueIndex(const fbx::LayerElement& element, int item)
{
    if (element.referenceMode() == fbx::ReferenceMode::Direct)
        return item;
    return element.indexArray().at(item);
}

// Normals per control point, three floats each. False, with nothing
// written, when the element is missing or maps by edge, which has no place on
// control points. An element that names no mapping is read by control point.
bool gatherNormals(const fbx::Mesh& mesh, const fbx::LayerElementNormal* element,
                   const std::vector<char>& drawable, std::vector<float>& normals)
{
    if (!element)
        return false;
    const auto& values = element->directArray();
    const fbx::MappingMode mapping = element->mappingMode();
    const int pointCount = mesh.controlPointCount();

    switch (mapping) {
    case fbx::MappingMode::None:
    case fbx::MappingMode::ByControlPoint:
    case fbx::MappingMode::AllSame:
        for (int k = 0; k < pointCount; ++k) {
            const int item = mapping == fbx::MappingMode::AllSame ? 0 : k;
            const fbx::Vector4 value = values.at(valueIndex(*element, item));
            for (int c = 0; c < 3; ++c)
                normals[3 * size_t(k) + size_t(c)] = static_cast<float>(value.component(c));
        }
        return true;

    case fbx::MappingMode::ByPolygonVertex:
    case fbx::MappingMode::ByPolygon: {
        // Summed in double; a point whose values cancel out keeps (0, 0, 0).
        std::vector<double> sums(3 * size_t(pointCount), 0.0);
        forEachPolygonVertex(mesh, drawable, [&](int polygon, int polygonVertex, int point) {
            const int item = mapping == fbx::MappingMode::ByPolygon ? polygon : polygonVertex;
            const fbx::Vector4 value = values.at(valueIndex(*element, item));
            for (int c = 0; c < 3; ++c)
                sums[3 * size_t(point) + size_t(c)] += value.component(c);
        });
        for (size_t k = 0; k < size_t(pointCount); ++k) {
            const double* sum = &sums[3 * k];
            const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            const double factor = length > 0.0 ? 1.0 / length : 0.0;
            for (size_t c = 0; c < 3; ++c)
                normals[3 * k + c] = static_cast<float>(sum[c] * factor);
        }
        return true;
    }

    case fbx::MappingMode::ByEdge:
        break;
    }
    return false;
}

// Texture coordinates per control point, two floats each; nothing is written
// when the element is missing or its mapping has no place on control points.
void gatherTexCoords(const fbx::Mesh& mesh, const fbx::LayerElementUv* element, const std::vector<char>& drawable,
                     std::vector<float>& texCoords)
{
    if (!element)
        return;
    const auto& values = element->directArray();
    const fbx::MappingMode mapping = element->mappingMode();
    const int pointCount = mesh.controlPointCount();
    auto store = [&](int point, int item) {
        const fbx::Vector2 value = values.at(valueIndex(*element, item));
        texCoords[2 * size_t(point)] = static_cast<float>(value.component(0));
        texCoords[2 * size_t(point) + 1] = static_cast<float>(value.component(1));
    };

    switch (mapping) {
    case fbx::MappingMode::None:
    case fbx::MappingMode::ByControlPoint:
    case fbx::MappingMode::AllSame:
        for (int k = 0; k < pointCount; ++k)
            store(k, mapping == fbx::MappingMode::AllSame ? 0 : k);
        break;

    case fbx::MappingMode::ByPolygonVertex:
    case fbx::MappingMode::ByPolygon: {
        std::vector<char> taken(size_t(pointCount), 0);
        forEachPolygonVertex(mesh, drawable, [&](int polygon, int polygonVertex, int point) {
            if (taken[size_t(point)])
                return;
            taken[size_t(point)] = 1;
            store(point, mapping == fbx::MappingMode::ByPolygon ? polygon : polygonVertex);
        });
        break;
    }

    case fbx::MappingMode::ByEdge:
        break;
    }
}

// Each drawable polygon as a fan from its first vertex: n vertices, n - 2
// triangles; `count` indices in all (triangleIndexCount).
std::vector<std::uint32_t> triangulate(const fbx::Mesh& mesh, const std::vector<char>& drawable, std::size_t count)
{
    std::vector<std::uint32_t> indices;
    indices.reserve(count);
    for (int i = 0; i < mesh.polygonCount(); ++i) {
        if (!drawable[size_t(i)])
            continue;
        const auto first = static_cast<std::uint32_t>(mesh.polygonVertex(i, 0));
        for (int k = 1; k + 1 < mesh.polygonSize(i); ++k) {
            indices.push_back(first);
            indices.push_back(static_cast<std::uint32_t>(mesh.polygonVertex(i, k)));
            indices.push_back(static_cast<std::uint32_t>(mesh.polygonVertex(i, k + 1)));
        }
    }
    return indices;
}

float toRadians(double degrees)
{
    return static_cast<float>(double(static_cast<float>(degrees)) * double(degreesToRadians));
}

template <typename T>
void upload(GLenum target, std::uint32_t& name, const std::vector<T>& data)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(), GL_STATIC_DRAW);
    name = buffer;
}

}  // namespace

std::uint64_t triangleIndexCount(const std::int32_t* starts, const char* drawn, int polygonCount)
{
    std::uint64_t count = 0;
    for (int i = 0; i < polygonCount; ++i) {
        if (drawn[i]) {
            const std::int64_t size = std::int64_t(starts[i + 1]) - starts[i];
            count += 3 * std::uint64_t(size - 2);
        }
    }
    return count;
}

void buildMeshObject(ResourceManager* manager, fbx::Node* node, Scene* scene, std::uint64_t indexLimit)
{
    const fbx::Mesh* mesh = node->meshAttribute();
    const fbx::Layer* layer = mesh->layerAt(0);
    const int pointCount = mesh->controlPointCount();
    const fbx::Vector4* points = mesh->controlPoints();
    const std::vector<char> drawable = drawablePolygons(*mesh);

    const std::uint64_t indexCount = triangleIndexCount(mesh->polygonStarts(), drawable.data(), mesh->polygonCount());
    if (indexCount > indexLimit) {
        std::printf("Mesh %s is too large to draw: %llu triangle indices\n", mesh->objectName(),
                    static_cast<unsigned long long>(indexCount));
        return;
    }

    std::vector<float> positions(3 * size_t(pointCount));
    for (size_t k = 0; k < size_t(pointCount); ++k) {
        for (size_t c = 0; c < 3; ++c)
            positions[3 * k + c] = static_cast<float>(points[k].data[c]);
    }

    // Points that no value reaches keep (0, 0, 0) and (0, 0).
    std::vector<float> normals(3 * size_t(pointCount), 0.0f);
    if (!gatherNormals(*mesh, layer ? layer->normalElement() : nullptr, drawable, normals))
        std::printf("Other normal reference mode found!\n");

    std::vector<float> texCoords(2 * size_t(pointCount), 0.0f);
    gatherTexCoords(*mesh, layer ? layer->uvElement() : nullptr, drawable, texCoords);

    const std::vector<std::uint32_t> indices = triangulate(*mesh, drawable, size_t(indexCount));

    auto* object = new RenderObject();
    object->indexCount = static_cast<std::int32_t>(indices.size());
    object->texture = manager->loadTexture(mesh->objectName());
    object->program = manager->loadShader(meshShaderPath);

    // Only the node's own local values: its ancestors' transforms are dropped.
    fbx::Vector4 translation;
    fbx::Vector4 rotation;
    fbx::Vector4 scaling;
    translation.setZero();
    rotation.setZero();
    scaling.setZero();
    node->localTranslation(translation);
    node->localRotation(rotation);
    node->localScaling(scaling);

    object->translation = translationMatrix(static_cast<float>(translation.component(0)),
                                            static_cast<float>(translation.component(1)),
                                            static_cast<float>(translation.component(2)));
    object->scale = scaleMatrix(static_cast<float>(scaling.component(0)), static_cast<float>(scaling.component(1)),
                                static_cast<float>(scaling.component(2)));
    // NOTE: Rx x Ry x Rz: a vertex turns about z first, then y, then x.
    object->rotation = rotationMatrix('x', toRadians(rotation.component(0)));
    multiplyMatrix(rotationMatrix('y', toRadians(rotation.component(1))), object->rotation);
    multiplyMatrix(rotationMatrix('z', toRadians(rotation.component(2))), object->rotation);

    // The last bindings are left in place.
    upload(GL_ARRAY_BUFFER, object->vertexBuffer, positions);
    upload(GL_ARRAY_BUFFER, object->normalBuffer, normals);
    upload(GL_ARRAY_BUFFER, object->texCoordBuffer, texCoords);
    upload(GL_ELEMENT_ARRAY_BUFFER, object->indexBuffer, indices);

    scene->addChild(object);
}
