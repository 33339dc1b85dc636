// Mesh conversion on meshes built in memory, for what no file that the reader
// accepts can hold (negative polygon indices), and a mesh refused for its
// triangle index count.
#include "tests/resources/SceneImportTestSupport.h"

#include "fbx/Mesh.h"
#include "fbx/Node.h"
#include "fbx/Scene.h"
#include "resources/MeshConversion.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"

#include <cstring>

using namespace scene_import_test;

namespace {

class MeshConversionGLTest : public SceneImportFixture {};

template <typename T>
void fill(fbx::Buffer<T>& buffer, const std::vector<T>& values)
{
    ASSERT_TRUE(buffer.allocate(values.size()));
    if (!values.empty())
        std::memcpy(buffer.data(), values.data(), values.size() * sizeof(T));
}

}  // namespace

TEST_F(MeshConversionGLTest, PolygonsWithIndicesOutsideTheControlPointsAreDropped)
{
    fbx::Scene file("");
    fbx::Node* node = file.createNode("node");
    auto* mesh = file.createAttribute<fbx::Mesh>("BODEN");
    node->addAttribute(mesh);
    file.rootNode()->addChild(node);

    fill(mesh->controlPointStorage(), std::vector<fbx::Vector4>{{{0, 0, 0, 1}}, {{1, 0, 0, 1}},
                                                                {{1, 1, 0, 1}}, {{0, 1, 0, 1}}});
    // Kept, past the end, negative, kept: polygon vertices 0-2, 3-5, 6-8, 9-11.
    fill(mesh->polygonVertexStorage(), std::vector<std::int32_t>{0, 1, 2, 0, 2, 4, 0, -3, 2, 3, 2, 0});
    fill(mesh->polygonStartStorage(), std::vector<std::int32_t>{0, 3, 6, 9, 12});

    // Per polygon vertex: the dropped polygons' values (x) must reach no point,
    // and point 3 takes the value of polygon vertex 9 (z).
    fbx::Layer& layer = mesh->addLayer();
    auto normals = std::make_unique<fbx::LayerElementNormal>();
    normals->setMappingMode(fbx::MappingMode::ByPolygonVertex);
    std::vector<double> values;
    for (int v = 0; v < 12; ++v) {
        const bool dropped = v >= 3 && v < 9;
        values.insert(values.end(), {dropped ? 1.0 : 0.0, 0.0, dropped ? 0.0 : 1.0});
    }
    fill(normals->directArray().storage(), values);
    layer.setNormalElement(std::move(normals));
    auto uvs = std::make_unique<fbx::LayerElementUv>();
    uvs->setMappingMode(fbx::MappingMode::ByPolygonVertex);
    std::vector<double> uvValues;
    for (int v = 0; v < 12; ++v)
        uvValues.insert(uvValues.end(), {double(v), 0.5});
    fill(uvs->directArray().storage(), uvValues);
    layer.setUvElement(std::move(uvs));

    Scene scene;
    resource_test::StdoutCapture capture;
    manager->importNode(file.rootNode(), &scene);
    EXPECT_EQ(capture.text(), "");

    const std::vector<RenderObject*> objects = [&] {
        std::vector<RenderObject*> found;
        for (RenderNode* child : scene.children)
            found.push_back(dynamic_cast<RenderObject*>(child));
        return found;
    }();
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_NE(objects[0], nullptr);
    EXPECT_EQ(objects[0]->indexCount, 6);
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, objects[0]->indexBuffer), 24);
    EXPECT_EQ(bufferIndices(objects[0]->indexBuffer), (std::vector<std::uint32_t>{0, 1, 2, 3, 2, 0}));
    EXPECT_EQ(bufferFloats(objects[0]->normalBuffer), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(bufferFloats(objects[0]->texCoordBuffer), (std::vector<float>{0, 0.5f, 1, 0.5f, 2, 0.5f, 9, 0.5f}));
    EXPECT_NO_GL_ERROR("conversion");
}


// A mesh whose triangles need more indices than the limit is refused whole,
// and the next one is still converted. The limit comes down to three here so
// that a quad's six exceed it; MeshConversionTest counts at a draw's real limit.
TEST_F(MeshConversionGLTest, MeshOverTheIndexLimitIsRefusedAndTheNextOneConverted)
{
    fbx::Scene file("");
    auto addMesh = [&](const char* name, const std::vector<std::int32_t>& polygon) {
        fbx::Node* node = file.createNode(name);
        auto* mesh = file.createAttribute<fbx::Mesh>(name);
        node->addAttribute(mesh);
        file.rootNode()->addChild(node);
        fill(mesh->controlPointStorage(), std::vector<fbx::Vector4>{{{0, 0, 0, 1}}, {{1, 0, 0, 1}},
                                                                    {{1, 1, 0, 1}}, {{0, 1, 0, 1}}});
        fill(mesh->polygonVertexStorage(), polygon);
        fill(mesh->polygonStartStorage(), std::vector<std::int32_t>{0, static_cast<std::int32_t>(polygon.size())});
        return node;
    };
    fbx::Node* quad = addMesh("quad", {0, 1, 2, 3});
    // Named after a row of the material table, so that its texture loads quietly.
    fbx::Node* triangle = addMesh("BODEN", {0, 2, 3});

    Scene scene;
    resource_test::StdoutCapture capture;
    buildMeshObject(manager.get(), quad, &scene, 3);
    buildMeshObject(manager.get(), triangle, &scene, 3);
    // Neither mesh has normals: only the triangle gets as far as saying so.
    EXPECT_EQ(capture.text(),
              "Mesh quad is too large to draw: 6 triangle indices\nOther normal reference mode found!\n");

    ASSERT_EQ(scene.children.size(), 1u);
    const auto* object = dynamic_cast<RenderObject*>(scene.children.front());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->indexCount, 3);
    EXPECT_EQ(bufferIndices(object->indexBuffer), (std::vector<std::uint32_t>{0, 2, 3}));
    EXPECT_GT(object->texture, 0);
    EXPECT_NO_GL_ERROR("conversion");
}
