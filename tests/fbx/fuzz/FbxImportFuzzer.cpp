// libFuzzer target over the whole import: open from memory, build the scene,
// then touch everything a caller would read. Crashes, sanitizer reports,
// hangs and oversized allocations are what it looks for.
#include <cstddef>
#include <cstdint>

#include "fbx/Fbx.h"

namespace {

// Folds something from every part of the scene into one sum, so that none of the reads can be
// dropped as unused. Depth is added at each level, so deeper trees change the result too.
double touch(const fbx::Node& node, int depth) {
    double sum = depth;
    fbx::Vector4 v;
    // One scratch vector serves as the output of all three reads. One component of each is enough
    // to force the read.
    sum += node.localTranslation(v).data[0] + node.localRotation(v).data[1] + node.localScaling(v).data[2];
    if (const fbx::NodeAttribute* attribute = node.nodeAttribute()) sum += static_cast<int>(attribute->attributeType());
    if (const fbx::Mesh* mesh = node.meshAttribute()) {
        for (int p = 0; p < mesh->controlPointCount(); ++p) sum += mesh->controlPoints()[p].data[2];
        for (int i = 0; i < mesh->polygonCount(); ++i)
            for (int k = 0; k <= mesh->polygonSize(i); ++k) sum += mesh->polygonVertex(i, k);
        // Only the first layer is read, and only its normal and UV elements.
        if (const fbx::Layer* layer = mesh->layerAt(0)) {
            if (const auto* normals = layer->normalElement())
                for (int k = 0; k <= normals->directArray().count(); ++k)
                    sum += normals->directArray().at(k).data[0] + normals->indexArray().at(k);
            if (const auto* uvs = layer->uvElement())
                for (int k = 0; k <= uvs->directArray().count(); ++k)
                    sum += uvs->directArray().at(k).data[1] + uvs->indexArray().at(k);
        }
    }
    // Recurses into every child, one level deeper, which gives a depth-first walk of the whole
    // tree.
    for (int i = 0; i < node.childCount(); ++i) sum += touch(*node.childAt(i), depth + 1);
    return sum;
}

}  // namespace

// Each input gets a fresh manager, so no state carries over from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fbx::Manager* manager = fbx::Manager::create();
    fbx::Importer* importer = manager->createImporter("");
    fbx::Scene* scene = manager->createScene("");
    // The scene is walked only when both open and import succeed. The && skips the import when the
    // open fails.
    if (importer->openMemory(data, size) && importer->importScene(scene, nullptr)) {
        // Storing into a volatile keeps the walk's result in use.
        volatile double sink = touch(*scene->rootNode(), 0);
        (void)sink;
    }
    // The same single teardown runs whether the import succeeded or not.
    manager->destroy();
    return 0;
}
