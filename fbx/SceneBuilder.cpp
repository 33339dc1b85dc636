// Scene building from the parsed node tree.
//
// 7.x:  Objects { Model: id, "Model::name", "Mesh" { Properties70 { P: ... } }
//                 Geometry: id, "Geometry::name", "Mesh" { Vertices, ... }
//                 NodeAttribute: id, "NodeAttribute::name", "Camera" { ... } }
//       Connections { C: "OO", childId, parentId }   (parent 0 = root)
//       Definitions { ObjectType: "Model" { PropertyTemplate: "FbxNode" {
//                     Properties70 { P: "Lcl Translation", ... } } } }
// 6.x:  Objects { Model: "Model::name", "Mesh" { Properties60 { Property: ... }
//                 Vertices, PolygonVertexIndex, LayerElement..., Layer,
//                 NodeAttributeName: "Geometry::name" } }
//       Connections { Connect: "OO", "Model::child", "Model::parent" }
//       ("Model::Scene" = root)
// Binary files write names as "name\0\1Class" instead of "Class::name".
#include "fbx/SceneBuilder.h"

#include <algorithm>

#include "fbx/Mesh.h"
#include "fbx/Node.h"
#include "fbx/Scene.h"

namespace fbx {

namespace {

// Several file spellings fold into one type (LimbNode, Limb and Root all give Skeleton); any text
// not listed gives Unknown.
AttributeType attributeTypeFromText(std::string_view type) {
    if (type == "Mesh") return AttributeType::Mesh;
    if (type == "Null") return AttributeType::Null;
    if (type == "Camera") return AttributeType::Camera;
    if (type == "Light") return AttributeType::Light;
    if (type == "LimbNode" || type == "Limb" || type == "Root") return AttributeType::Skeleton;
    if (type == "CameraSwitcher") return AttributeType::CameraSwitcher;
    if (type == "Marker") return AttributeType::Marker;
    if (type == "NurbsCurve" || type == "NurbsSurface" || type == "Nurb" || type == "Nurbs")
        return AttributeType::Nurbs;
    if (type == "Patch") return AttributeType::Patch;
    if (type == "Line") return AttributeType::Line;
    if (type == "Shape") return AttributeType::Shape;
    return AttributeType::Unknown;
}

}  // namespace

std::string_view stripClass(std::string_view fullName) {
    // The binary form is tried first, so "Cube\0\1Model" gives "Cube". Otherwise the text after
    // the first "::" is kept, so "Model::Cube" gives "Cube". A name with neither is returned
    // whole.
    const std::size_t binarySeparator = fullName.find(std::string_view("\0\1", 2));
    if (binarySeparator != std::string_view::npos) return fullName.substr(0, binarySeparator);
    const std::size_t asciiSeparator = fullName.find("::");
    if (asciiSeparator != std::string_view::npos) return fullName.substr(asciiSeparator + 2);
    return fullName;
}

std::string classKey(std::string_view fullName) {
    // Rewrites the binary form into the ASCII one so both compare equal as map keys:
    // "Cube\0\1Model" becomes "Model::Cube". ASCII names come back unchanged.
    const std::size_t binarySeparator = fullName.find(std::string_view("\0\1", 2));
    if (binarySeparator == std::string_view::npos) return std::string(fullName);
    std::string key(fullName.substr(binarySeparator + 2));
    key += "::";
    key += fullName.substr(0, binarySeparator);
    return key;
}

MappingMode mappingModeFromText(std::string_view text) {
    // ByVertice, ByVertex and ByControlPoint are one mode; unknown text gives None.
    if (text == "ByVertice" || text == "ByVertex" || text == "ByControlPoint") return MappingMode::ByControlPoint;
    if (text == "ByPolygonVertex") return MappingMode::ByPolygonVertex;
    if (text == "ByPolygon") return MappingMode::ByPolygon;
    if (text == "ByEdge") return MappingMode::ByEdge;
    if (text == "AllSame") return MappingMode::AllSame;
    return MappingMode::None;
}

ReferenceMode referenceModeFromText(std::string_view text) {
    // Any text not listed gives Direct, the same as an element that names no mode.
    if (text == "Index") return ReferenceMode::Index;
    if (text == "IndexToDirect") return ReferenceMode::IndexToDirect;
    return ReferenceMode::Direct;
}

// Only references are kept, so the document, scene and file data must outlive the builder; threads
// is handed to the array decoder.
SceneBuilder::SceneBuilder(const Document& document, int version, Scene& scene, const FileData* file,
                           unsigned threads)
    : document_(document), version_(version), scene_(scene), file_(file), threads_(threads) {}

bool SceneBuilder::build(std::string& error) {
    scene_.clear();
    scene_.setFileVersion(version_);
    // The node template is looked up before any model is added, because addModel reads transforms
    // with this template as fallback.
    nodeTemplate_ = findTemplate("Model");
    // A version of 7000 or more takes the 7.x layout: 7400 is modern, 6100 legacy.
    if (version_ >= 7000) {
        buildModern();
    } else {
        buildLegacy();
    }
    // Arrays are decoded only after every mesh has queued its arrays. A decode failure
    // short-circuits, so the tree is then never linked.
    return decodeArrays(error) && linkTree(error);
}

std::string SceneBuilder::text(ElementId element, std::size_t i) const {
    std::string_view value;
    // Empty when value i is missing or is not a string.
    return document_.stringValue(element, i, value) ? std::string(value) : std::string();
}

// -- 7.x layout

void SceneBuilder::buildModern() {
    enum class Kind { Geometry, Attribute };
    struct Object {
        ElementId element;
        Kind kind;
        NodeAttribute* built = nullptr;
    };
    // Maps a file id to its index in models_. Geometries and node attributes wait unbuilt in
    // objects until a connection uses them, so unconnected ones never become scene objects.
    std::unordered_map<std::int64_t, int> modelIndex;
    std::unordered_map<std::int64_t, Object> objects;

    const ElementId objectsElement = document_.findChild(Document::root, "Objects");
    if (objectsElement != noElement) {
        for (ElementId e = document_.firstChild(objectsElement); e != noElement; e = document_.nextSibling(e)) {
            const std::string_view kind = document_.element(e).name;
            std::int64_t id = 0;
            // Records without an integer id in value 0 and a name string in value 1 are skipped.
            if (!document_.integerValue(e, 0, id)) continue;
            std::string_view fullName;
            if (!document_.stringValue(e, 1, fullName)) continue;
            if (kind == "Model") {
                // For a repeated Model id, only the first record becomes a node. emplace likewise
                // keeps the first Geometry or NodeAttribute of an id.
                if (modelIndex.count(id) == 0) modelIndex.emplace(id, addModel(e, fullName));
            } else if (kind == "Geometry") {
                objects.emplace(id, Object{e, Kind::Geometry});
            } else if (kind == "NodeAttribute") {
                objects.emplace(id, Object{e, Kind::Attribute});
            }
        }
    }

    // The root id is 0 unless Documents/Document/RootNode names another.
    std::int64_t rootId = 0;
    const ElementId documents = document_.findChild(Document::root, "Documents");
    if (documents != noElement) {
        const ElementId documentElement = document_.findChild(documents, "Document");
        if (documentElement != noElement) {
            const ElementId rootNode = document_.findChild(documentElement, "RootNode");
            std::int64_t value = 0;
            if (rootNode != noElement && document_.integerValue(rootNode, 0, value)) rootId = value;
        }
    }

    const ElementId connections = document_.findChild(Document::root, "Connections");
    if (connections == noElement) return;
    for (ElementId c = document_.firstChild(connections); c != noElement; c = document_.nextSibling(c)) {
        if (document_.element(c).name != "C") continue;
        std::string_view type;
        std::int64_t childId = 0, parentId = 0;
        if (!document_.stringValue(c, 0, type) || type != "OO") continue;
        if (!document_.integerValue(c, 1, childId) || !document_.integerValue(c, 2, parentId)) continue;
        const auto parentModel = modelIndex.find(parentId);
        // An id that is also a model's id counts as that model, not as the root.
        const bool parentIsRoot = parentId == rootId && parentModel == modelIndex.end();
        // Connections whose parent is neither a known model nor the root are skipped.
        if (parentModel == modelIndex.end() && !parentIsRoot) continue;

        const auto childModel = modelIndex.find(childId);
        if (childModel != modelIndex.end()) {
            connect(childModel->second, parentIsRoot ? rootModel : parentModel->second);
            continue;
        }
        const auto object = objects.find(childId);
        // A geometry or attribute connected straight to the root is dropped, as is a child id that
        // is no known object.
        if (object == objects.end() || parentIsRoot) continue;
        Object& o = object->second;
        // Built on its first connection and then shared: a geometry connected to two models is
        // built once and attached to both.
        if (!o.built) {
            const std::string name(stripClass(text(o.element, 1)));
            const std::string subclass = text(o.element, 2);
            if (o.kind == Kind::Geometry && subclass == "Mesh") {
                Mesh* mesh = scene_.createAttribute<Mesh>(name);
                buildMesh(o.element, *mesh);
                o.built = mesh;
            } else {
                // Only a Geometry carries a mesh's data: anything else that
                // calls itself a mesh is none.
                const AttributeType type = attributeTypeFromText(subclass);
                o.built = scene_.createAttribute<NodeAttribute>(
                    name, type == AttributeType::Mesh ? AttributeType::Unknown : type);
            }
        }
        // parentModel is a real model here, since root parents were left at the check above.
        models_[static_cast<std::size_t>(parentModel->second)].attributes.push_back(o.built);
    }
}

// -- 6.x layout

void SceneBuilder::buildLegacy() {
    // The 6.x root; a Model block with this name makes no node.
    static const std::string rootKey = "Model::Scene";
    std::unordered_map<std::string, int> modelIndex;

    const ElementId objectsElement = document_.findChild(Document::root, "Objects");
    if (objectsElement != noElement) {
        for (ElementId e = document_.firstChild(objectsElement); e != noElement; e = document_.nextSibling(e)) {
            if (document_.element(e).name != "Model") continue;
            std::string_view fullName;
            if (!document_.stringValue(e, 0, fullName)) continue;
            // classKey makes binary and ASCII names meet on one key; a repeated name keeps only
            // its first Model.
            std::string key = classKey(fullName);
            if (key == rootKey || modelIndex.count(key)) continue;
            const int index = addModel(e, fullName);
            modelIndex.emplace(std::move(key), index);

            // The attribute lives in the model's own block.
            const std::string type = text(e, 1);
            const AttributeType attributeType = attributeTypeFromText(type);
            // Value 1 is the subclass; an unknown one leaves the node without an attribute but
            // still in models_.
            if (attributeType == AttributeType::Unknown) continue;
            std::string name(stripClass(fullName));
            // NodeAttributeName, when present with a string, renames the attribute.
            const ElementId attributeName = document_.findChild(e, "NodeAttributeName");
            if (attributeName != noElement) {
                std::string_view value;
                if (document_.stringValue(attributeName, 0, value)) name = std::string(stripClass(value));
            }
            NodeAttribute* attribute = nullptr;
            if (attributeType == AttributeType::Mesh) {
                Mesh* mesh = scene_.createAttribute<Mesh>(name);
                // In 6.x the mesh arrays sit in the Model block itself, so the model's own element
                // is read as the geometry.
                buildMesh(e, *mesh);
                attribute = mesh;
            } else {
                attribute = scene_.createAttribute<NodeAttribute>(name, attributeType);
            }
            models_[static_cast<std::size_t>(index)].attributes.push_back(attribute);
        }
    }

    const ElementId connections = document_.findChild(Document::root, "Connections");
    if (connections == noElement) return;
    for (ElementId c = document_.firstChild(connections); c != noElement; c = document_.nextSibling(c)) {
        if (document_.element(c).name != "Connect") continue;
        std::string_view type, child, parent;
        if (!document_.stringValue(c, 0, type) || type != "OO") continue;
        if (!document_.stringValue(c, 1, child) || !document_.stringValue(c, 2, parent)) continue;
        // Both ends go through classKey, matching the keys built above; connections whose child or
        // parent is unknown are skipped.
        const auto childModel = modelIndex.find(classKey(child));
        if (childModel == modelIndex.end()) continue;
        const std::string parentKey = classKey(parent);
        // Model::Scene as parent attaches the child to the root.
        if (parentKey == rootKey) {
            connect(childModel->second, rootModel);
            continue;
        }
        const auto parentModel = modelIndex.find(parentKey);
        if (parentModel != modelIndex.end()) connect(childModel->second, parentModel->second);
    }
}

// -- Node tree

int SceneBuilder::addModel(ElementId element, std::string_view fullName) {
    Model model;
    model.element = element;
    // The node is created in the scene at once, so a model that never reaches the root still
    // exists there, unlinked.
    model.node = scene_.createNode(std::string(stripClass(fullName)));
    models_.push_back(std::move(model));
    // Properties are read with nodeTemplate_ as fallback, which build() set earlier.
    readNodeProperties(models_.back());
    return static_cast<int>(models_.size() - 1);
}

// A model keeps its first parent; later parents, and itself as parent, are ignored.
void SceneBuilder::connect(int child, int parent) {
    Model& model = models_[static_cast<std::size_t>(child)];
    // A parent of -1 marks a model not yet connected. A self connection is ignored here; longer
    // cycles are left to linkTree.
    if (model.parent != -1 || child == parent) return;
    model.parent = parent;
    (parent == rootModel ? rootChildren_ : models_[static_cast<std::size_t>(parent)].children).push_back(child);
}

// Attaches, from the root down, every model that reaches the root through its
// parents. With one parent each, a cycle cannot reach the root, so what is
// attached is a tree; models in cycles or without parent are left out.
bool SceneBuilder::linkTree(std::string& error) {
    // Attributes go on every model's node, including models that never reach the root.
    for (Model& model : models_)
        for (NodeAttribute* attribute : model.attributes) model.node->addAttribute(attribute);

    struct Pending {
        Node* parent;
        const std::vector<int>* children;
        int depth;
    };
    // An explicit stack replaces recursion. depth is the level of the children being attached; the
    // root's children are level 1.
    std::vector<Pending> stack{{scene_.rootNode(), &rootChildren_, 1}};
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        // Empty lists are skipped before the depth test, so a chain of exactly 1000 levels passes:
        // its leaf's empty list at depth 1001 is never tested, while a 1001st node fails.
        if (next.children->empty()) continue;
        if (next.depth > Importer::maxNodeDepth) {
            const Model& deepest = models_[static_cast<std::size_t>(next.children->front())];
            // The error points at the first child that would sit too deep.
            error = "node hierarchy deeper than " + std::to_string(Importer::maxNodeDepth) + " levels at " +
                    document_.location(document_.element(deepest.element).offset);
            return false;
        }
        // Each parent's children are attached in one pass and keep file order, even though the
        // stack visits sibling subtrees last first.
        for (int child : *next.children) {
            const Model& model = models_[static_cast<std::size_t>(child)];
            next.parent->addChild(model.node);
            // The pointer into models_ stays valid because models_ does not grow while linking.
            stack.push_back({model.node, &model.children, next.depth + 1});
        }
    }
    return true;
}

// -- Properties

ElementId SceneBuilder::propertiesOf(ElementId element) const {
    const ElementId modern = document_.findChild(element, "Properties70");
    // Properties70 wins when a block has both.
    return modern != noElement ? modern : document_.findChild(element, "Properties60");
}

ElementId SceneBuilder::findProperty(ElementId properties, std::string_view name) const {
    // A missing block gives noElement, so callers may pass an absent template without checks.
    if (properties == noElement) return noElement;
    for (ElementId p = document_.firstChild(properties); p != noElement; p = document_.nextSibling(p)) {
        std::string_view propertyName;
        // The first property whose value 0 matches is used; later duplicates are ignored.
        if (document_.stringValue(p, 0, propertyName) && propertyName == name) return p;
    }
    return noElement;
}

// The numbers of a property follow its strings: name, type, [label,] flags.
bool SceneBuilder::readVector(ElementId properties, std::string_view name, Vector4& out) const {
    const ElementId p = findProperty(properties, name);
    if (p == noElement) return false;
    // For example, P: "Lcl Scaling", "Lcl Scaling", "", "A", 2, 2, 2 has 4 leading strings, so x,
    // y and z are values 4, 5 and 6.
    const std::size_t i = document_.leadingStringCount(p);
    double xyz[3];
    for (int k = 0; k < 3; ++k)
        if (!document_.numberValue(p, i + static_cast<std::size_t>(k), xyz[k])) return false;
    // out is written only after all three numbers are read, so a failed read leaves it as it was.
    out = Vector4{{xyz[0], xyz[1], xyz[2], 1.0}};
    return true;
}

bool SceneBuilder::readInteger(ElementId properties, std::string_view name, std::int64_t& out) const {
    const ElementId p = findProperty(properties, name);
    if (p == noElement) return false;
    // The first value after the leading strings must be an integer.
    return document_.integerValue(p, document_.leadingStringCount(p), out);
}

ElementId SceneBuilder::findTemplate(std::string_view objectType) const {
    const ElementId definitions = document_.findChild(Document::root, "Definitions");
    if (definitions == noElement) return noElement;
    for (ElementId t = document_.firstChild(definitions); t != noElement; t = document_.nextSibling(t)) {
        std::string_view type;
        if (document_.element(t).name != "ObjectType" || !document_.stringValue(t, 0, type) || type != objectType)
            continue;
        // The first ObjectType of the wanted type decides. If it lacks a PropertyTemplate, later
        // ones of that type are not tried.
        const ElementId propertyTemplate = document_.findChild(t, "PropertyTemplate");
        return propertyTemplate == noElement ? noElement : propertiesOf(propertyTemplate);
    }
    return noElement;
}

void SceneBuilder::readNodeProperties(Model& model) {
    const ElementId own = propertiesOf(model.element);
    Node& node = *model.node;
    const struct {
        const char* name;
        void (Node::*set)(const Vector4&);
    } transforms[] = {
        {"Lcl Translation", &Node::setLocalTranslation},
        {"Lcl Rotation", &Node::setLocalRotation},
        {"Lcl Scaling", &Node::setLocalScaling},
    };
    for (const auto& t : transforms) {
        Vector4 value;
        // The node's own property wins over the template's; with neither, the node keeps its
        // default transform.
        if (readVector(own, t.name, value) || readVector(nodeTemplate_, t.name, value)) (node.*t.set)(value);
    }
    std::int64_t index = 0;
    // Values outside 0 to 0x7ffffffe become -1, which nodeAttribute() reads as "use the first
    // attribute".
    if (readInteger(own, "DefaultAttributeIndex", index) || readInteger(nodeTemplate_, "DefaultAttributeIndex", index))
        node.setDefaultAttributeIndex(index >= 0 && index < 0x7fffffff ? static_cast<int>(index) : -1);
}

// -- Meshes

template <typename Value>
void SceneBuilder::decodeLater(ElementId element, Buffer<Value>& out, std::size_t width, Mesh* polygonsOf) {
    ArrayJob job;
    job.element = element;
    job.out = &out;
    job.width = width;
    // arrays_ and polygonsOf_ grow together, so entry i of one belongs to entry i of the other;
    // polygonsOf names the mesh whose polygons come from this array.
    arrays_.push_back(std::move(job));
    polygonsOf_.push_back(polygonsOf);
}

// Failures are reported in the order the arrays were laid out, as if each
// had been decoded in its turn.
bool SceneBuilder::decodeArrays(std::string& error) {
    // All queued arrays are decoded by one call, which is given threads_. Results are then checked
    // in queue order, so the failure reported is that of the earliest array in layout.
    fbx::decodeArrays(document_, file_, arrays_, threads_);
    for (std::size_t i = 0; i < arrays_.size(); ++i) {
        if (!arrays_[i].ok) {
            error = arrays_[i].error;
            return false;
        }
        // A mesh's polygons are built right after its index array checks out; a failure in an
        // earlier array returns before they are built.
        if (polygonsOf_[i] && !buildPolygons(arrays_[i].element, *polygonsOf_[i], error)) return false;
    }
    return true;
}

void SceneBuilder::buildMesh(ElementId geometry, Mesh& mesh) {
    // A missing Vertices or PolygonVertexIndex leaves that buffer empty.
    const ElementId vertices = document_.findChild(geometry, "Vertices");
    if (vertices != noElement) decodeLater(vertices, mesh.controlPointStorage());
    const ElementId indices = document_.findChild(geometry, "PolygonVertexIndex");
    if (indices != noElement) decodeLater(indices, mesh.polygonVertexStorage(), 1, &mesh);
    buildLayers(geometry, mesh);
}

// A negative index -i-1 closes a polygon and stands for i. A last polygon
// left open by the file is closed at the end of the array (decoded by now).
bool SceneBuilder::buildPolygons(ElementId indices, Mesh& mesh, std::string& error) {
    Buffer<std::int32_t>& vertices = mesh.polygonVertexStorage();
    const std::size_t total = vertices.size();
    // The limit keeps every offset, including total itself, within int32_t.
    if (total > 0x7ffffffe) {
        error = "too many polygon vertices at " + document_.location(document_.element(indices).offset);
        return false;
    }
    Buffer<std::int32_t>& starts = mesh.polygonStartStorage();
    // Sized for the worst case of one-vertex polygons; only the pages
    // actually written are ever touched, and the rest is given back below.
    if (!starts.allocate(total + 1)) {
        error = "out of memory for polygons at " + document_.location(document_.element(indices).offset);
        return false;
    }
    std::int32_t* v = vertices.data();
    std::int32_t* s = starts.data();
    std::size_t polygons = 0;
    s[0] = 0;
    // An index past the control points is kept as the file has it: the
    // mesh's user drops that polygon, not the whole file.
    for (std::size_t k = 0; k < total; ++k) {
        // ~x equals -x - 1, so [0, 1, -3, 2, 3, 4, -6] becomes [0, 1, 2, 2, 3, 4, 5] with starts
        // [0, 3, 7].
        if (v[k] < 0) {
            v[k] = ~v[k];
            s[++polygons] = static_cast<std::int32_t>(k + 1);
        }
    }
    // Open tail: [0, 1, -3, 4, 5] leaves starts [0, 3] and gets 5 appended, giving [0, 3, 5]. An
    // array with no negative index becomes one polygon.
    if (total > 0 && static_cast<std::size_t>(s[polygons]) != total) s[++polygons] = static_cast<std::int32_t>(total);
    // Only an empty array ends with no polygons; starts is then emptied so polygonCount() is 0.
    if (polygons == 0) {
        starts.clear();
    } else {
        starts.shrink(polygons + 1);
    }
    return true;
}

template <typename Element>
bool SceneBuilder::buildLayerElement(ElementId source, const char* valuesName, const char* indexName,
                                     Element& element) {
    std::string_view mode;
    const ElementId mapping = document_.findChild(source, "MappingInformationType");
    // Missing mode blocks leave the element's defaults, None and Direct.
    if (mapping != noElement && document_.stringValue(mapping, 0, mode)) element.setMappingMode(mappingModeFromText(mode));
    const ElementId reference = document_.findChild(source, "ReferenceInformationType");
    if (reference != noElement && document_.stringValue(reference, 0, mode))
        element.setReferenceMode(referenceModeFromText(mode));
    const ElementId values = document_.findChild(source, valuesName);
    // Without its values array, the element is reported absent even though its modes were already
    // set.
    if (values == noElement) return false;
    // Values left over after the whole items fail the import: a comma
    // written as the decimal point splits numbers in two.
    decodeLater(values, element.directArray().storage(), static_cast<std::size_t>(element.directArray().width()));
    ElementId index = document_.findChild(source, indexName);
    // Some writers drop the "s": "NormalIndex".
    if (index == noElement && std::string_view(indexName) == "NormalsIndex") index = document_.findChild(source, "NormalIndex");
    // The index array is queued whatever the reference mode says.
    if (index != noElement) decodeLater(index, element.indexArray().storage());
    return true;
}

void SceneBuilder::buildLayers(ElementId geometry, Mesh& mesh) {
    struct LayerSource {
        std::int64_t index;
        ElementId layer;  // the "Layer" block, or noElement when the file has none
    };
    std::vector<LayerSource> sources;
    for (ElementId e = document_.firstChild(geometry); e != noElement; e = document_.nextSibling(e)) {
        std::int64_t index = 0;
        // A Layer block needs an integer index in value 0 to count.
        if (document_.element(e).name == "Layer" && document_.integerValue(e, 0, index)) sources.push_back({index, e});
    }
    if (sources.empty()) {
        // No "Layer" blocks: elements of index i make layer i.
        for (ElementId e = document_.firstChild(geometry); e != noElement; e = document_.nextSibling(e)) {
            const std::string_view name = document_.element(e).name;
            std::int64_t index = 0;
            // For example, LayerElementNormal 0, LayerElementUV 0 and LayerElementUV 1 give
            // indices 0, 0, 1, which become layers 0 and 1 after the dedup below.
            if ((name == "LayerElementNormal" || name == "LayerElementUV") && document_.integerValue(e, 0, index))
                sources.push_back({index, noElement});
        }
    }
    // Stable sort then unique keeps the first block of each index in file order. Layers are
    // numbered by rank, so indices 0 and 2 make layerAt(0) and layerAt(1).
    std::stable_sort(sources.begin(), sources.end(),
                     [](const LayerSource& a, const LayerSource& b) { return a.index < b.index; });
    sources.erase(std::unique(sources.begin(), sources.end(),
                              [](const LayerSource& a, const LayerSource& b) { return a.index == b.index; }),
                  sources.end());

    // Elements by kind and typed index (the first of each), each used by at
    // most one layer.
    std::unordered_map<std::int64_t, ElementId> normalsByIndex;
    std::unordered_map<std::int64_t, ElementId> uvsByIndex;
    // emplace keeps only the first element of each kind and index; later duplicates are never
    // used.
    for (ElementId e = document_.firstChild(geometry); e != noElement; e = document_.nextSibling(e)) {
        const std::string_view name = document_.element(e).name;
        std::int64_t index = 0;
        if (name != "LayerElementNormal" && name != "LayerElementUV") continue;
        if (!document_.integerValue(e, 0, index)) continue;
        (name == "LayerElementNormal" ? normalsByIndex : uvsByIndex).emplace(index, e);
    }
    auto findElement = [&](std::string_view kind, std::int64_t typedIndex) -> ElementId {
        auto& elements = kind == "LayerElementNormal" ? normalsByIndex : uvsByIndex;
        const auto found = elements.find(typedIndex);
        if (found == elements.end()) return noElement;
        const ElementId e = found->second;
        // Erasing the claimed element makes it unavailable to any later layer, so of two layers
        // naming one normal element, the second goes without it.
        elements.erase(found);
        return e;
    };

    for (const LayerSource& source : sources) {
        // Each source makes a layer, even one that ends up with no element.
        Layer& layer = mesh.addLayer();
        ElementId normal = noElement;
        ElementId uv = noElement;
        if (source.layer == noElement) {
            normal = findElement("LayerElementNormal", source.index);
            uv = findElement("LayerElementUV", source.index);
        } else {
            for (ElementId e = document_.firstChild(source.layer); e != noElement; e = document_.nextSibling(e)) {
                if (document_.element(e).name != "LayerElement") continue;
                std::string_view type;
                std::int64_t typedIndex = 0;
                const ElementId typeElement = document_.findChild(e, "Type");
                const ElementId indexElement = document_.findChild(e, "TypedIndex");
                // LayerElement entries lacking a string Type or an integer TypedIndex are skipped.
                if (typeElement == noElement || !document_.stringValue(typeElement, 0, type)) continue;
                if (indexElement == noElement || !document_.integerValue(indexElement, 0, typedIndex)) continue;
                // The first LayerElement of each kind that resolves to an unclaimed element is
                // taken; later ones are skipped.
                if (type == "LayerElementNormal" && normal == noElement) normal = findElement(type, typedIndex);
                if (type == "LayerElementUV" && uv == noElement) uv = findElement(type, typedIndex);
            }
        }
        // An element without its values array counts as absent.
        if (normal != noElement) {
            auto element = std::make_unique<LayerElementNormal>();
            if (buildLayerElement(normal, "Normals", "NormalsIndex", *element)) layer.setNormalElement(std::move(element));
        }
        if (uv != noElement) {
            auto element = std::make_unique<LayerElementUv>();
            if (buildLayerElement(uv, "UV", "UVIndex", *element)) layer.setUvElement(std::move(element));
        }
    }
}

}  // namespace fbx
