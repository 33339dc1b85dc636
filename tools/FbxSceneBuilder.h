// Builds the node tree of a 7.x FBX scene as exporters lay it out: header
// extension, global settings (Y up), definitions with property templates,
// objects (Model, Geometry, Null attributes) and "OO" connections.
// Only meshes and null nodes; no materials, textures, cameras or animation.
#pragma once

#include "tools/FbxNode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fbxwriter {

class FbxSceneBuilder {
public:
    // The node's "Lcl Translation", "Lcl Rotation" (Euler degrees) and "Lcl Scaling".
    struct Transform {
        double translation[3] = {0, 0, 0};
        double rotation[3] = {0, 0, 0};
        double scaling[3] = {1, 1, 1};
    };

    // A LayerElementNormal or LayerElementUV, written as given.
    struct LayerElement {
        // MappingInformationType; "ByVertice" is what exporters write for one
        // value per control point, and the only name other readers know for it.
        std::string mapping = "ByVertice";
        std::string reference = "Direct";        // ReferenceInformationType
        std::vector<double> values;              // 3 doubles per normal, 2 per UV
        std::vector<std::int32_t> indices;       // written only when not empty (IndexToDirect)
    };

    struct Mesh {
        std::string name;  // the Geometry object's own name
        std::vector<double> positions;  // x, y, z per control point
        // Control-point indices per polygon; the file stores the last of each as -i-1.
        std::vector<std::vector<std::int32_t>> polygons;
        std::optional<LayerElement> normals;
        std::optional<LayerElement> uvs;
    };

    // The id of the root node, the parent of top-level models.
    static constexpr std::int64_t root = 0;

    explicit FbxSceneBuilder(std::uint32_t version = 7400);

    // A model of type "Null" with its Null node attribute; returns the model's id.
    std::int64_t addNull(const std::string& name, std::int64_t parent, const Transform& transform);
    // A model of type "Mesh" with its Geometry; returns the model's id.
    std::int64_t addMesh(const std::string& modelName, std::int64_t parent, const Transform& transform,
                         const Mesh& mesh);

    std::uint32_t version() const { return version_; }
    // The whole document: a nameless root whose children are the top-level nodes.
    FbxNode build() const;

private:
    std::int64_t nextId();
    FbxNode& addModel(std::int64_t id, const std::string& name, const char* type, const Transform& transform);
    void connect(std::int64_t child, std::int64_t parent);

    std::uint32_t version_;
    std::int64_t lastId_ = 100000;
    int modelCount_ = 0;
    int geometryCount_ = 0;
    int attributeCount_ = 0;
    std::vector<FbxNode> objects_;
    std::vector<FbxNode> connections_;
};

}  // namespace fbxwriter
