// Helpers for the FBX reader tests.
#include "tests/fbx/FbxTestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fbxtest {

Import::Import() : manager_(fbx::Manager::create()), scene_(manager_->createScene("")) {}

Import::~Import() { manager_->destroy(); }

bool Import::finish(bool opened, fbx::Importer* importer) {
    failedAtOpen_ = !opened;
    const bool ok = opened && importer->importScene(scene_, nullptr);
    error_ = ok ? std::string() : importer->lastErrorText();
    manager_->destroyObject(importer);
    return ok;
}

bool Import::file(const std::string& path) {
    fbx::Importer* importer = manager_->createImporter("");
    return finish(importer->openFile(path), importer);
}

bool Import::bytes(const std::string& data) {
    fbx::Importer* importer = manager_->createImporter("");
    return finish(importer->openMemory(data.data(), data.size()), importer);
}

std::string corpusPath(const std::string& fileName) { return std::string(FBX_CORPUS_DIR) + "/" + fileName; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> corpusFbxFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(FBX_CORPUS_DIR))
        if (entry.path().extension() == ".fbx") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

fbx::Node* findNode(fbx::Node* from, const std::string& name) {
    if (name == from->objectName()) return from;
    for (int i = 0; i < from->childCount(); ++i)
        if (fbx::Node* found = findNode(from->childAt(i), name)) return found;
    return nullptr;
}

std::vector<fbx::Node*> allNodes(fbx::Node* root) {
    std::vector<fbx::Node*> nodes;
    for (int i = 0; i < root->childCount(); ++i) {
        nodes.push_back(root->childAt(i));
        const auto below = allNodes(root->childAt(i));
        nodes.insert(nodes.end(), below.begin(), below.end());
    }
    return nodes;
}

Transform Transform::identity() {
    Transform t{};
    t.m[0] = t.m[5] = t.m[10] = t.m[15] = 1.0;
    return t;
}

Transform Transform::operator*(const Transform& b) const {
    Transform r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += m[4 * k + row] * b.m[4 * c + k];
            r.m[4 * c + row] = sum;
        }
    return r;
}

void Transform::apply(const double in[3], double out[3]) const {
    for (int row = 0; row < 3; ++row)
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row];
}

namespace {

Transform rotation(int axis, double degrees) {
    Transform r = Transform::identity();
    const double a = degrees * M_PI / 180.0;
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    r.m[4 * i + i] = std::cos(a);
    r.m[4 * j + j] = std::cos(a);
    r.m[4 * i + j] = std::sin(a);
    r.m[4 * j + i] = -std::sin(a);
    return r;
}

}  // namespace

Transform localTransform(const fbx::Node& node) {
    fbx::Vector4 t, r, s;
    node.localTranslation(t);
    node.localRotation(r);
    node.localScaling(s);
    Transform translation = Transform::identity();
    translation.m[12] = t.data[0];
    translation.m[13] = t.data[1];
    translation.m[14] = t.data[2];
    Transform scale = Transform::identity();
    scale.m[0] = s.data[0];
    scale.m[5] = s.data[1];
    scale.m[10] = s.data[2];
    const Transform rotate = rotation(2, r.data[2]) * rotation(1, r.data[1]) * rotation(0, r.data[0]);
    return translation * rotate * scale;
}

Transform worldTransform(const fbx::Node& node) {
    const Transform local = localTransform(node);
    return node.parent() ? worldTransform(*node.parent()) * local : local;
}

ObjFile readObj(const std::string& path) {
    ObjFile obj;
    std::istringstream in(readFile(path));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            std::array<double, 3> p{};
            words >> p[0] >> p[1] >> p[2];
            obj.positions.push_back(p);
        } else if (kind == "g") {
            obj.groups.push_back({});
            words >> obj.groups.back().name;
        } else if (kind == "f") {
            if (obj.groups.empty()) obj.groups.push_back({});
            std::vector<int> face;
            std::string corner;
            while (words >> corner) face.push_back(std::stoi(corner.substr(0, corner.find('/'))) - 1);
            obj.groups.back().faces.push_back(face);
        }
    }
    return obj;
}

}  // namespace fbxtest
