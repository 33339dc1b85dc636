// Writes the viewer's demo data into a data folder: the castle scene
// "models/divazivor/divazivor.fbx", every material texture, the sky cube map
// and the SSAO noise. Deterministic: the same build writes the same bytes.
// Usage: generate-demo-data <data folder>
#include "tools/DemoScene.h"
#include "tools/DemoTextures.h"
#include "tools/FbxWriter.h"
#include "tools/FileOutput.h"
#include "tools/ImageFiles.h"
#include "tools/SkySphere.h"

#include <cstdio>
#include <atomic>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace {

bool writeImage(const std::string& folder, const std::string& path, const Image& image)
{
    std::string error;
    const std::vector<std::uint8_t> bytes = encodeForPath(path, image);
    if (bytes.empty() || !writeFileAtomically(folder + "/" + path, bytes, error)) {
        std::fprintf(stderr, "generate-demo-data: %s: %s\n", path.c_str(), bytes.empty() ? "cannot encode" : error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];

    std::vector<std::pair<std::string, std::function<Image()>>> jobs;
    for (const TextureFile& texture : materialTextures())
        jobs.emplace_back(texture.path, texture.make);
    for (int face = 0; face < 6; ++face)
        jobs.emplace_back(std::string("textures/cubemap_autumn/") + skyFaceNames[face], [face] { return skyFace(face, 512); });
    jobs.emplace_back("textures/noise.png", ssaoNoiseTexture);

    // Images are independent: a few workers paint and write them.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> imagesOk{true};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < jobs.size(); i = next++)
                if (!writeImage(folder, jobs[i].first, jobs[i].second()))
                    imagesOk = false;
        });
    }

    const DemoScene scene = buildDemoScene();
    std::vector<std::uint8_t> fbx;
    std::string error;
    if (!fbxwriter::writeBinary(demoSceneDocument(scene), fbxwriter::BinaryOptions{7400}, fbx, error) ||
        !writeFileAtomically(folder + "/models/divazivor/divazivor.fbx", fbx, error)) {
        std::fprintf(stderr, "generate-demo-data: scene: %s\n", error.c_str());
        imagesOk = false;
    }

    for (std::thread& worker : workers)
        worker.join();
    return imagesOk ? 0 : 1;
}
