// Writes the FBX import fuzzer's own seeds into a folder: one small scene
// (a mesh with normals and UVs under a moved null) in each layout the reader
// takes, so the fuzzer starts from every format without outside files.
#include <cstdio>
#include <string>

#include "tools/FbxSceneBuilder.h"
#include "tools/FbxWriter.h"
#include "tools/FileOutput.h"

namespace {

// Builds one seed scene for the given FBX version. The null "group" is raised 2 along Y and turned
// 90 degrees about X. The mesh is a single four-sided polygon over four corner points. Its normals
// are stored directly, one per polygon vertex, so there are 4 normals in 12 values. Its UVs hold
// two pairs, (0, 0) and (1, 1), which the four polygon vertices pick through the index list {0, 1,
// 1, 0}.
fbxwriter::FbxNode seedScene(std::uint32_t version) {
    using Builder = fbxwriter::FbxSceneBuilder;
    Builder builder(version);
    Builder::Transform moved;
    moved.translation[1] = 2;
    moved.rotation[0] = 90;
    const std::int64_t group = builder.addNull("group", Builder::root, moved);
    Builder::Mesh mesh;
    mesh.name = "quad";
    mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    mesh.polygons = {{0, 1, 2, 3}};
    mesh.normals = Builder::LayerElement{"ByPolygonVertex", "Direct", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, {}};
    mesh.uvs = Builder::LayerElement{"ByPolygonVertex", "IndexToDirect", {0, 0, 1, 1}, {0, 1, 1, 0}};
    builder.addMesh("quadNode", group, {}, mesh);
    return builder.build();
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks a usage error, so it stays distinct from 1, which marks a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <existing folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // Each entry pairs a seed's file name with the writer options it is written with. The scene is
    // rebuilt for each entry from that entry's own version.
    const struct {
        const char* name;
        fbxwriter::BinaryOptions options;
    } binaries[] = {
        {"scene_7400.fbx", {7400, 128, false}},
        {"scene_7500_deflated.fbx", {7500, 1, false}},
        {"scene_7400_big_endian.fbx", {7400, 128, true}},
    };
    std::string error;
    for (const auto& b : binaries) {
        std::vector<std::uint8_t> bytes;
        // The first failure stops the run with its name and the writer's error text. Seeds written
        // before it are left in the folder.
        if (!fbxwriter::writeBinary(seedScene(b.options.version), b.options, bytes, error) ||
            !writeFileAtomically(folder + "/" + b.name, bytes, error)) {
            std::fprintf(stderr, "%s: %s\n", b.name, error.c_str());
            return 1;
        }
    }
    std::string text;
    // The ASCII seed is written as text and then copied byte for byte into the buffer the file
    // writer takes.
    if (!fbxwriter::writeAscii(seedScene(7400), {7400}, text, error) ||
        !writeFileAtomically(folder + "/scene_7400_ascii.fbx", std::vector<std::uint8_t>(text.begin(), text.end()),
                             error)) {
        std::fprintf(stderr, "scene_7400_ascii.fbx: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
