// Gives meaning to a parsed Document: builds the node tree, node attributes,
// meshes with their layers, and local transforms into a Scene. Reads both
// layouts: 7.x (objects with 64-bit ids, "C" connections, property
// templates) and 6.x (geometry inside "Model" blocks, "Connect" by name).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fbx/ArrayJobs.h"
#include "fbx/Document.h"
#include "fbx/Importer.h"
#include "fbx/LayerElement.h"

namespace fbx {

class FileData;
class Mesh;
class Node;
class NodeAttribute;
class Scene;
struct Vector4;

class SceneBuilder {
public:
    // The arrays are decoded on `threads` threads; `file` holds what the
    // document does not keep in memory (arrays and long number lists).
    SceneBuilder(const Document& document, int version, Scene& scene, const FileData* file = nullptr,
                 unsigned threads = decodeThreads());

    // False with what and where in `error`; the scene is then incomplete.
    [[nodiscard]] bool build(std::string& error);

private:
    struct Model {
        ElementId element = noElement;
        Node* node = nullptr;
        int parent = -1;  // index into models_, or rootModel
        std::vector<int> children;
        std::vector<NodeAttribute*> attributes;
    };
    static constexpr int rootModel = -2;

    void buildModern();
    void buildLegacy();
    void connect(int child, int parent);
    bool linkTree(std::string& error);

    int addModel(ElementId element, std::string_view fullName);
    void readNodeProperties(Model& model);
    ElementId findTemplate(std::string_view objectType) const;
    bool readVector(ElementId properties, std::string_view name, Vector4& out) const;
    bool readInteger(ElementId properties, std::string_view name, std::int64_t& out) const;
    ElementId findProperty(ElementId properties, std::string_view name) const;
    ElementId propertiesOf(ElementId element) const;

    // Meshes are laid out first and their arrays decoded all at once after;
    // `width` values make one item.
    template <typename Value>
    void decodeLater(ElementId element, Buffer<Value>& out, std::size_t width = 1, Mesh* polygonsOf = nullptr);
    bool decodeArrays(std::string& error);
    void buildMesh(ElementId geometry, Mesh& mesh);
    bool buildPolygons(ElementId indices, Mesh& mesh, std::string& error);
    void buildLayers(ElementId geometry, Mesh& mesh);
    // False (nothing kept for later) when the element has no values array.
    template <typename Element>
    bool buildLayerElement(ElementId source, const char* valuesName, const char* indexName, Element& element);
    std::string text(ElementId element, std::size_t i) const;

    const Document& document_;
    int version_;
    Scene& scene_;
    const FileData* file_;
    unsigned threads_;
    std::vector<ArrayJob> arrays_;
    std::vector<Mesh*> polygonsOf_;  // per array: the mesh whose polygon indices it holds
    std::vector<Model> models_;
    std::vector<int> rootChildren_;
    ElementId nodeTemplate_ = noElement;
};

// Name without class: "Model::Box" and "Box\0\1Model" both give "Box".
std::string_view stripClass(std::string_view fullName);
// Class-qualified key: "Model::Box" for both spellings.
std::string classKey(std::string_view fullName);
MappingMode mappingModeFromText(std::string_view text);
ReferenceMode referenceModeFromText(std::string_view text);

}  // namespace fbx
