/*
 * Assembles a complete FBX scene tree from null and mesh objects. Each add call takes fresh ids
 * from a counter, pushes its object nodes into objects_, records child-to-parent links in
 * connections_ and bumps a per-kind tally. build then wraps copies of those lists with fixed
 * header, settings, document and definitions sections, and derives the definitions counts from the
 * tallies. Objects and connections keep the order in which they were added.
 */
#include "tools/FbxSceneBuilder.h"

#include <utility>

namespace fbxwriter {

namespace {

using P = FbxProperty;

// One "P" entry of a Properties70 block: name, type, label, flags, values.
FbxNode& addP(FbxNode& properties70, const char* name, const char* type, const char* label, const char* flags)
{
    // Each with returns the new P child, so the caller gets the P entry itself and can chain its
    // value properties.
    return properties70.add("P")
        .with(P::string(name))
        .with(P::string(type))
        .with(P::string(label))
        .with(P::string(flags));
}

// Adds three doubles after the four strings, the form used by the Lcl vector entries.
void addVectorP(FbxNode& properties70, const char* name, const char* type, const char* label, const char* flags,
                const double (&v)[3])
{
    addP(properties70, name, type, label, flags)
        .with(P::float64(v[0]))
        .with(P::float64(v[1]))
        .with(P::float64(v[2]));
}

// Returns the ObjectType node so that callers can add a PropertyTemplate after its Count child.
FbxNode& addObjectType(FbxNode& definitions, const char* type, int count)
{
    FbxNode& objectType = definitions.add("ObjectType").with(P::string(type));
    objectType.add("Count").with(P::int32(count));
    return objectType;
}

void addLayerElement(FbxNode& geometry, const char* node, int version, const char* name, const char* valuesName,
                     const char* indexName, const FbxSceneBuilder::LayerElement& element)
{
    // Every layer element gets index 0, matching the TypedIndex 0 that addMesh writes into the
    // Layer block.
    FbxNode& layer = geometry.add(node).with(P::int32(0));
    layer.add("Version").with(P::int32(version));
    layer.add("Name").with(P::string(name));
    layer.add("MappingInformationType").with(P::string(element.mapping));
    layer.add("ReferenceInformationType").with(P::string(element.reference));
    layer.add(valuesName).with(P::doubleArray(element.values));
    // An empty indices vector leaves the index node out, so only the mapping, reference and values
    // are written.
    if (!element.indices.empty())
        layer.add(indexName).with(P::int32Array(element.indices));
}

}  // namespace

FbxSceneBuilder::FbxSceneBuilder(std::uint32_t version) : version_(version) {}

std::int64_t FbxSceneBuilder::nextId()
{
    // Each call returns one more than the previous call, so every object from this builder gets a
    // distinct id in creation order.
    return ++lastId_;
}

void FbxSceneBuilder::connect(std::int64_t child, std::int64_t parent)
{
    // Holds the string OO, then the child id, then the parent id; addNull and addMesh link the
    // attribute or geometry to its model first, then the model to the caller's parent.
    FbxNode c("C");
    c.with(P::string("OO")).with(P::int64(child)).with(P::int64(parent));
    connections_.push_back(std::move(c));
}

FbxNode& FbxSceneBuilder::addModel(std::int64_t id, const std::string& name, const char* type,
                                   const Transform& transform)
{
    FbxNode model("Model");
    // The object name is stored in binary name-and-class form, and the third string is the model
    // kind, which the callers here pass as Null or Mesh.
    model.with(P::int64(id)).with(P::string(objectName(name, "Model"))).with(P::string(type));
    model.add("Version").with(P::int32(232));
    FbxNode& properties = model.add("Properties70");
    addVectorP(properties, "Lcl Translation", "Lcl Translation", "", "A", transform.translation);
    addVectorP(properties, "Lcl Rotation", "Lcl Rotation", "", "A", transform.rotation);
    addVectorP(properties, "Lcl Scaling", "Lcl Scaling", "", "A", transform.scaling);
    addP(properties, "DefaultAttributeIndex", "int", "Integer", "").with(P::int32(0));
    model.add("Shading").with(P::character('T'));
    model.add("Culling").with(P::string("CullingOff"));
    ++modelCount_;
    objects_.push_back(std::move(model));
    // The count above feeds the Model ObjectType in build. The returned reference is invalidated
    // by the next push to objects_, so callers must use it before adding more objects.
    return objects_.back();
}

std::int64_t FbxSceneBuilder::addNull(const std::string& name, std::int64_t parent, const Transform& transform)
{
    // The attribute takes its id before the model, so its id is always one less than its model's.
    const std::int64_t attributeId = nextId();
    FbxNode attribute("NodeAttribute");
    attribute.with(P::int64(attributeId)).with(P::string(objectName(name, "NodeAttribute"))).with(P::string("Null"));
    attribute.add("TypeFlags").with(P::string("Null"));
    objects_.push_back(std::move(attribute));
    ++attributeCount_;

    const std::int64_t modelId = nextId();
    addModel(modelId, name, "Null", transform);
    connect(attributeId, modelId);
    // Passing 0 as the parent links the model to the id that build writes for RootNode.
    connect(modelId, parent);
    return modelId;
}

std::int64_t FbxSceneBuilder::addMesh(const std::string& modelName, std::int64_t parent, const Transform& transform,
                                      const Mesh& mesh)
{
    const std::int64_t geometryId = nextId();
    FbxNode geometry("Geometry");
    geometry.with(P::int64(geometryId)).with(P::string(objectName(mesh.name, "Geometry"))).with(P::string("Mesh"));
    geometry.add("Vertices").with(P::doubleArray(mesh.positions));

    // The last index of each polygon is stored as -index - 1 to mark where the polygon ends. For
    // example, the triangle {0, 1, 2} becomes 0, 1, -3, and an index 0 that closes a polygon
    // becomes -1, so the end marker stays negative.
    std::vector<std::int32_t> polygonVertexIndex;
    for (const auto& polygon : mesh.polygons) {
        for (std::size_t k = 0; k < polygon.size(); ++k)
            polygonVertexIndex.push_back(k + 1 == polygon.size() ? -polygon[k] - 1 : polygon[k]);
    }
    geometry.add("PolygonVertexIndex").with(P::int32Array(std::move(polygonVertexIndex)));
    geometry.add("GeometryVersion").with(P::int32(124));

    // Normals and UVs are optional; each one present becomes a layer element and gets a matching
    // LayerElement entry in the Layer below.
    if (mesh.normals)
        addLayerElement(geometry, "LayerElementNormal", 102, "", "Normals", "NormalsIndex", *mesh.normals);
    if (mesh.uvs)
        addLayerElement(geometry, "LayerElementUV", 101, "map1", "UV", "UVIndex", *mesh.uvs);

    FbxNode& layer = geometry.add("Layer").with(P::int32(0));
    layer.add("Version").with(P::int32(100));
    // Uses the same order and presence tests as the two element nodes above, so each Layer entry
    // names an element that exists.
    const std::pair<const char*, bool> elements[] = {{"LayerElementNormal", mesh.normals.has_value()},
                                                     {"LayerElementUV", mesh.uvs.has_value()}};
    for (const auto& [type, present] : elements) {
        if (!present)
            continue;
        FbxNode& entry = layer.add("LayerElement");
        entry.add("Type").with(P::string(type));
        entry.add("TypedIndex").with(P::int32(0));
    }
    objects_.push_back(std::move(geometry));
    ++geometryCount_;

    const std::int64_t modelId = nextId();
    addModel(modelId, modelName, "Mesh", transform);
    connect(geometryId, modelId);
    connect(modelId, parent);
    return modelId;
}

FbxNode FbxSceneBuilder::build() const
{
    FbxNode document;

    FbxNode& header = document.add("FBXHeaderExtension");
    header.add("FBXHeaderVersion").with(P::int32(1003));
    // The version is the constructor argument narrowed to int32.
    header.add("FBXVersion").with(P::int32(static_cast<std::int32_t>(version_)));
    header.add("EncryptionType").with(P::int32(0));
    FbxNode& stamp = header.add("CreationTimeStamp");
    const std::pair<const char*, int> fields[] = {{"Version", 1000}, {"Year", 2024}, {"Month", 1}, {"Day", 1},
                                                  {"Hour", 0},       {"Minute", 0},  {"Second", 0}, {"Millisecond", 0}};
    for (const auto& [field, value] : fields)
        stamp.add(field).with(P::int32(value));
    header.add("Creator").with(P::string("ssao-viewer tools"));

    // Fixed id and time: the same tree always gives the same bytes.
    document.add("FileId").with(P::raw(std::string("\x28\xb3\x2a\xeb\xb6\x24\xcc\xc2\xbf\xc8\xb0\x2a\xa9\x2b\xfc\xf1", 16)));
    document.add("CreationTime").with(P::string("2024-01-01 00:00:00:000"));
    document.add("Creator").with(P::string("ssao-viewer tools"));

    FbxNode& settings = document.add("GlobalSettings");
    settings.add("Version").with(P::int32(1000));
    FbxNode& settingsP = settings.add("Properties70");
    // These values make Y the up axis, Z the front axis and X the coordinate axis, all with
    // positive sign.
    const std::pair<const char*, int> axes[] = {{"UpAxis", 1},         {"UpAxisSign", 1},        {"FrontAxis", 2},
                                                {"FrontAxisSign", 1},  {"CoordAxis", 0},         {"CoordAxisSign", 1},
                                                {"OriginalUpAxis", 1}, {"OriginalUpAxisSign", 1}};
    for (const auto& [name, value] : axes)
        addP(settingsP, name, "int", "Integer", "").with(P::int32(value));
    addP(settingsP, "UnitScaleFactor", "double", "Number", "").with(P::float64(1.0));
    addP(settingsP, "OriginalUnitScaleFactor", "double", "Number", "").with(P::float64(1.0));

    FbxNode& documents = document.add("Documents");
    documents.add("Count").with(P::int32(1));
    FbxNode& scene = documents.add("Document").with(P::int64(1)).with(P::string("")).with(P::string("Scene"));
    scene.add("RootNode").with(P::int64(0));

    // References has no properties, so hasBlock gives it an empty child list.
    document.add("References");

    FbxNode& definitions = document.add("Definitions");
    definitions.add("Version").with(P::int32(100));
    // Counts one type for GlobalSettings plus one for each kind that has at least one object. For
    // example, two meshes and one null give 1 + 1 + 1 + 1 = 4, with a Model count of 3.
    const int typeCount = 1 + (modelCount_ > 0) + (geometryCount_ > 0) + (attributeCount_ > 0);
    definitions.add("Count").with(P::int32(typeCount));
    addObjectType(definitions, "GlobalSettings", 1);
    // A template is written only for a kind that is present, so the number of ObjectType children
    // matches typeCount.
    if (attributeCount_ > 0) {
        FbxNode& type = addObjectType(definitions, "NodeAttribute", attributeCount_);
        FbxNode& properties = type.add("PropertyTemplate").with(P::string("FbxNull")).add("Properties70");
        addP(properties, "Color", "ColorRGB", "Color", "").with(P::float64(0.8)).with(P::float64(0.8)).with(P::float64(0.8));
        addP(properties, "Size", "double", "Number", "").with(P::float64(100.0));
        addP(properties, "Look", "enum", "", "").with(P::int32(1));
    }
    if (geometryCount_ > 0) {
        FbxNode& type = addObjectType(definitions, "Geometry", geometryCount_);
        FbxNode& properties = type.add("PropertyTemplate").with(P::string("FbxMesh")).add("Properties70");
        addP(properties, "Color", "ColorRGB", "Color", "").with(P::float64(0.8)).with(P::float64(0.8)).with(P::float64(0.8));
        // These bool flags are stored as int32 1, not with the C code.
        addP(properties, "Primary Visibility", "bool", "", "").with(P::int32(1));
        addP(properties, "Casts Shadows", "bool", "", "").with(P::int32(1));
        addP(properties, "Receive Shadows", "bool", "", "").with(P::int32(1));
    }
    if (modelCount_ > 0) {
        FbxNode& type = addObjectType(definitions, "Model", modelCount_);
        FbxNode& properties = type.add("PropertyTemplate").with(P::string("FbxNode")).add("Properties70");
        addP(properties, "RotationOrder", "enum", "", "").with(P::int32(0));
        addP(properties, "InheritType", "enum", "", "").with(P::int32(0));
        addP(properties, "DefaultAttributeIndex", "int", "Integer", "").with(P::int32(-1));
        const double zero[3] = {0, 0, 0};
        const double one[3] = {1, 1, 1};
        addVectorP(properties, "Lcl Translation", "Lcl Translation", "", "A", zero);
        addVectorP(properties, "Lcl Rotation", "Lcl Rotation", "", "A", zero);
        addVectorP(properties, "Lcl Scaling", "Lcl Scaling", "", "A", one);
        addP(properties, "Visibility", "Visibility", "", "A").with(P::float64(1.0));
    }

    FbxNode& objects = document.add("Objects");
    // Copies the builder's lists, so build stays const and can be called again after more objects
    // are added.
    objects.children = objects_;
    objects.keepBlock = true;

    FbxNode& connections = document.add("Connections");
    connections.children = connections_;
    connections.keepBlock = true;

    FbxNode& takes = document.add("Takes");
    // Takes holds only an empty Current string, so the scene carries no takes.
    takes.add("Current").with(P::string(""));
    return document;
}

}  // namespace fbxwriter
