// Helpers for the FBX reader tests: importing files and in-memory bytes with
// a manager that cleans up after itself, finding nodes, world transforms,
// and a small OBJ reader for comparing geometry with the corpus OBJ files.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "fbx/Fbx.h"
#include "fbx/FileData.h"
#include "tests/support/TempFolder.h"
#include "tools/FbxWriter.h"

namespace fbxtest {

// Owns a manager; the scene stays valid as long as the Import lives.
class Import {
public:
    Import();
    ~Import();
    Import(const Import&) = delete;
    Import& operator=(const Import&) = delete;

    // Open + import; false with the importer's error text in error().
    bool file(const std::string& path);
    bool bytes(const std::string& data);

    fbx::Scene* scene() const { return scene_; }
    fbx::Node* root() const { return scene_->rootNode(); }
    const std::string& error() const { return error_; }
    // Whether the failure (if any) came at the open step.
    bool failedAtOpen() const { return failedAtOpen_; }

private:
    bool finish(bool opened, fbx::Importer* importer);

    fbx::Manager* manager_;
    fbx::Scene* scene_;
    std::string error_;
    bool failedAtOpen_ = false;
};

// A temporary folder for files the reader opens by path.
class TempFolder : public test_support::TempFolder {
public:
    TempFolder() : test_support::TempFolder("fbx-test") {}
    // Writes `bytes` to a file of that name in the folder; returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
};

std::string corpusPath(const std::string& fileName);
std::string readFile(const std::string& path);
// Every .fbx file in the corpus, sorted; none when it is absent.
std::vector<std::string> corpusFbxFiles();

// Depth-first search by node name; null when absent.
fbx::Node* findNode(fbx::Node* from, const std::string& name);
// Every node under `root` (not itself), depth first.
std::vector<fbx::Node*> allNodes(fbx::Node* root);

// A column-major 4x4 in doubles: the node's local T * R * S, rotation about
// X first, then Y, then Z (FBX's default order); world = parent world * local.
struct Transform {
    double m[16];
    static Transform identity();
    Transform operator*(const Transform& b) const;
    void apply(const double in[3], double out[3]) const;
};
Transform localTransform(const fbx::Node& node);
Transform worldTransform(const fbx::Node& node);

// The binary file of `root`, written with the tools' writer.
std::string binaryBytes(const fbxwriter::FbxNode& root, const fbxwriter::BinaryOptions& options);
std::string binaryBytes(const fbxwriter::FbxNode& root, std::uint32_t version);
std::string asciiBytes(const fbxwriter::FbxNode& root);
// `count` meshes "grid0"... of many sizes, so that the largest-first order of
// decoding is not file order; the first `bigSide` vertices along each side,
// with arrays large enough to stay in the file and lists long enough to be
// decoded in several parts.
fbxwriter::FbxNode gridMeshes(int count, int bigSide = 0);

// Parses and builds the scene as the importer does, with the arrays decoded
// on `threads` threads: from `bytes` all in memory, or from `file` read in
// pieces. False with the error.
bool buildOnThreads(const std::string& bytes, unsigned threads, fbx::Scene& scene, std::string& error);
bool buildOnThreads(const fbx::FileData& file, unsigned threads, fbx::Scene& scene, std::string& error);
// A small 7.x scene as exporters lay it out: a mesh node "quadNode" (mesh
// "quad": two triangles, normals by polygon vertex, UVs through an index)
// under a moved null "group".
fbxwriter::FbxNode exporterScene();

// Relative closeness: ASCII files from 3ds Max print 15 significant digits of
// the binary's doubles; Blender's two exporters round differently.
// NaNs are close to each other, infinities to themselves.
struct Closeness {
    double tolerance;
    bool operator()(double a, double b) const {
        return a == b || (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(a));
    }
};

// Everything the import relies on below `a` and `b` (names, tree,
// transforms, attributes, meshes and their first layer), except the mesh's
// own name, which 6.x and 7.x spell differently. Failures go to gtest.
void expectSameModel(const std::string& where, fbx::Node* a, fbx::Node* b, Closeness close);

// OBJ: positions ("v") and faces ("f") per group ("g"); face indices are
// 0-based into `positions` (the whole file's list).
struct ObjFile {
    struct Group {
        std::string name;
        std::vector<std::vector<int>> faces;
    };
    std::vector<std::array<double, 3>> positions;
    std::vector<Group> groups;
};
ObjFile readObj(const std::string& path);

}  // namespace fbxtest
