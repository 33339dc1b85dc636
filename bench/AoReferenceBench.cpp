// Our occlusion against ray-traced ambient occlusion of the same views: the
// demo scene at 480 x 360 from points 1, 4 and 7 of its camera path, radius
// 1.5. The reference traces the render objects' own buffers, read back from GL
// and put into view space, with Embree: 256 stratified cosine-weighted rays per
// geometry pixel from the G-buffer's position around its normal, occluded by a
// hit within the radius; texels the scene shader cuts out let rays through.
// Both images are blurred 4 x 4 before they are compared. Needs a display;
// takes some seconds; fails when the traced scene does not match the G-buffer.
// With --images it also writes each view's images (sky black) as PNGs into the
// working folder: ours and the reference, blurred and unblurred.
#include "scene/Camera.h"
#include "scene/FollowCamera.h"
#include "scene/Globals.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "tools/FileOutput.h"
#include "harness/HiddenWindow.h"
#include "tools/ImageFiles.h"
#include "bench/OcclusionComparison.h"
#include "harness/SsaoRig.h"

#include <GL/glew.h>
#include <embree3/rtcore.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int width = 480, height = 360;
constexpr float radius = 1.5f;
constexpr int strata = 16;  // 16 x 16 = 256 rays per pixel
constexpr int blurSize = 4;
constexpr int occlusionOnlyMode = 6;
constexpr unsigned threadCount = 4;
const int pathPoints[] = {1, 4, 7};
// Below this share of primary rays agreeing, the traced scene is not what the GL drew.
constexpr double minimumAgreement = 0.99;

// What one view of the G-buffer holds, bottom row first.
struct GBuffer {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<std::uint8_t> geometry;
};

GBuffer readGBuffer(const harness::SsaoRig& rig)
{
    const std::vector<float> positions = rig.readAttachment(1);
    const std::vector<float> normals = rig.readAttachment(2);
    GBuffer g;
    const std::size_t count = std::size_t(width) * height;
    g.positions.resize(count);
    g.normals.resize(count);
    g.geometry.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float* p = &positions[i * 4];
        const float* n = &normals[i * 4];
        g.positions[i] = {p[0], p[1], p[2]};
        g.normals[i] = normalized(Vec3{n[0] * 2.0 - 1.0, n[1] * 2.0 - 1.0, n[2] * 2.0 - 1.0});
        g.geometry[i] = n[3] > 0.5f;
    }
    return g;
}

// The first `count` values of a buffer object, fewer if it holds fewer.
template <typename T>
std::vector<T> readBuffer(GLenum target, GLuint buffer, std::size_t count = std::size_t(-1))
{
    glBindBuffer(target, buffer);
    GLint size = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    std::vector<T> values(std::min(count, std::size_t(size) / sizeof(T)));
    glGetBufferSubData(target, 0, GLsizeiptr(values.size() * sizeof(T)), values.data());
    glBindBuffer(target, 0);
    return values;
}

// Where a render object's texture is cut out (alpha below one half, which the
// scene shader discards), so that rays pass there as they do in the G-buffer.
// Sampled as the GL does: bilinear, repeated, level 0.
struct CutOut {
    std::vector<float> texCoords;  // 2 per vertex
    std::vector<std::uint32_t> indices;
    std::vector<std::uint8_t> alpha;  // bottom row first
    int width = 0, height = 0;

    std::uint8_t texel(int x, int y) const
    {
        x = ((x % width) + width) % width;
        y = ((y % height) + height) % height;
        return alpha[std::size_t(y) * width + x];
    }

    // u and v are Embree's barycentrics: the point is (1 - u - v) p0 + u p1 + v p2.
    bool solidAt(unsigned triangle, float u, float v) const
    {
        const std::uint32_t* corner = &indices[std::size_t(triangle) * 3];
        const float weights[3] = {1.0f - u - v, u, v};
        double s = 0, t = 0;
        for (int k = 0; k < 3; ++k) {
            s += weights[k] * texCoords[corner[k] * 2];
            t += weights[k] * texCoords[corner[k] * 2 + 1];
        }
        const double x = s * width - 0.5, y = t * height - 0.5;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        const double a = (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
                         (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
        return a >= 127.5;
    }
};

// Null when the texture has no texel below one half or the object no texture coordinates.
std::unique_ptr<CutOut> readCutOut(const RenderObject& object, std::vector<std::uint32_t> indices,
                                   std::size_t vertexCount)
{
    if (object.texture <= 0 || object.texCoordBuffer == 0)
        return nullptr;
    auto cutOut = std::make_unique<CutOut>();
    glBindTexture(GL_TEXTURE_2D, GLuint(object.texture));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &cutOut->width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &cutOut->height);
    if (cutOut->width <= 0 || cutOut->height <= 0)
        return nullptr;
    cutOut->alpha.resize(std::size_t(cutOut->width) * cutOut->height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, cutOut->alpha.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    if (std::none_of(cutOut->alpha.begin(), cutOut->alpha.end(), [](std::uint8_t a) { return a < 128; }))
        return nullptr;
    cutOut->texCoords = readBuffer<float>(GL_ARRAY_BUFFER, object.texCoordBuffer, vertexCount * 2);
    if (cutOut->texCoords.size() < vertexCount * 2)
        return nullptr;
    cutOut->indices = std::move(indices);
    return cutOut;
}

// Embree's filter for both hit and occlusion queries on a cut-out texture.
void skipCutOut(const RTCFilterFunctionNArguments* args)
{
    const auto* cutOut = static_cast<const CutOut*>(args->geometryUserPtr);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] == 0)
            continue;
        if (!cutOut->solidAt(RTCHitN_primID(args->hit, args->N, i), RTCHitN_u(args->hit, args->N, i),
                             RTCHitN_v(args->hit, args->N, i)))
            args->valid[i] = 0;
    }
}

// Every render object's triangles in view space, as one Embree scene, with
// the cut-outs its filters read.
struct TracedScene {
    RTCScene scene = nullptr;
    std::vector<std::unique_ptr<CutOut>> cutOuts;

    TracedScene() = default;
    TracedScene(const TracedScene&) = delete;
    TracedScene& operator=(const TracedScene&) = delete;
    ~TracedScene() { rtcReleaseScene(scene); }
};

void buildViewScene(RTCDevice device, const Scene& scene, const Matrix4& view, TracedScene& traced)
{
    traced.scene = rtcNewScene(device);
    for (RenderNode* child : scene.children) {
        const auto* object = dynamic_cast<const RenderObject*>(child);
        if (!object || object->vertexBuffer == 0 || object->indexBuffer == 0 || object->indexCount < 3)
            continue;
        const std::vector<float> vertices = readBuffer<float>(GL_ARRAY_BUFFER, object->vertexBuffer);
        std::vector<std::uint32_t> indices =
            readBuffer<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER, object->indexBuffer, std::size_t(object->indexCount));
        const std::size_t vertexCount = vertices.size() / 3;
        indices.resize(indices.size() / 3 * 3);
        // Indices outside the vertex buffer make their triangle degenerate, which Embree skips.
        for (std::size_t t = 0; t < indices.size(); t += 3)
            if (indices[t] >= vertexCount || indices[t + 1] >= vertexCount || indices[t + 2] >= vertexCount)
                indices[t] = indices[t + 1] = indices[t + 2] = 0;
        if (vertexCount == 0 || indices.empty())
            continue;

        Matrix4 modelView = view;
        multiplyMatrix(object->modelMatrix(), modelView);

        RTCGeometry mesh = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* out = static_cast<float*>(rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                3 * sizeof(float), vertexCount));
        for (std::size_t v = 0; v < vertexCount; ++v) {
            const float* p = &vertices[v * 3];
            for (int r = 0; r < 3; ++r)
                out[v * 3 + r] = float(double(modelView[r]) * p[0] + double(modelView[4 + r]) * p[1] +
                                       double(modelView[8 + r]) * p[2] + modelView[12 + r]);
        }
        auto* triangles = static_cast<std::uint32_t*>(rtcSetNewGeometryBuffer(
            mesh, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t), indices.size() / 3));
        std::copy(indices.begin(), indices.end(), triangles);
        if (auto cutOut = readCutOut(*object, std::move(indices), vertexCount)) {
            rtcSetGeometryUserData(mesh, cutOut.get());
            rtcSetGeometryIntersectFilterFunction(mesh, skipCutOut);
            rtcSetGeometryOccludedFilterFunction(mesh, skipCutOut);
            traced.cutOuts.push_back(std::move(cutOut));
        }
        rtcCommitGeometry(mesh);
        rtcAttachGeometry(traced.scene, mesh);
        rtcReleaseGeometry(mesh);
    }
    rtcCommitScene(traced.scene);
}

RTCRay makeRay(Vec3 origin, Vec3 direction, float far)
{
    RTCRay ray{};
    ray.org_x = float(origin.x);
    ray.org_y = float(origin.y);
    ray.org_z = float(origin.z);
    ray.dir_x = float(direction.x);
    ray.dir_y = float(direction.y);
    ray.dir_z = float(direction.z);
    ray.tnear = 0.0f;
    ray.tfar = far;
    ray.mask = ~0u;
    return ray;
}

// Runs `row(y)` for every row on the bench's threads.
template <typename Row>
void forEachRow(const Row& row)
{
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t)
        threads.emplace_back([&] {
            for (int y = next++; y < height; y = next++)
                row(y);
        });
    for (std::thread& thread : threads)
        thread.join();
}

// Share of geometry pixels whose primary ray through the pixel centre hits
// the traced geometry where the G-buffer says the surface is (within 1 cm or
// 0.2 % of the distance).
double primaryAgreement(RTCScene scene, const GBuffer& g, const Matrix4& projection)
{
    std::atomic<long> agreeing{0}, total{0};
    forEachRow([&](int y) {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        long rowAgreeing = 0, rowTotal = 0;
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            if (!g.geometry[i])
                continue;
            ++rowTotal;
            const double ndcX = 2.0 * (x + 0.5) / width - 1.0, ndcY = 2.0 * (y + 0.5) / height - 1.0;
            const Vec3 direction = normalized({ndcX / projection[0], ndcY / projection[5], -1.0});
            RTCRayHit hit{};
            hit.ray = makeRay({}, direction, std::numeric_limits<float>::infinity());
            hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(scene, &context, &hit);
            if (hit.hit.geomID == RTC_INVALID_GEOMETRY_ID)
                continue;
            const Vec3 at = direction * double(hit.ray.tfar);
            const double tolerance = std::max(0.01, 0.002 * length(g.positions[i]));
            rowAgreeing += length(at - g.positions[i]) <= tolerance;
        }
        agreeing += rowAgreeing;
        total += rowTotal;
    });
    return total > 0 ? double(agreeing) / double(total) : 0.0;
}

// 1 open, 0 closed in every direction; 0 on sky pixels.
std::vector<float> tracedOcclusion(RTCScene scene, const GBuffer& g, int viewNumber)
{
    std::vector<float> open(g.geometry.size(), 0.0f);
    forEachRow([&](int y) {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            if (!g.geometry[i])
                continue;
            Random random(std::uint64_t(viewNumber) << 32 | i);
            const Vec3 n = g.normals[i];
            // Off the surface by more than the G-buffer's interpolation error.
            const Vec3 origin = g.positions[i] + n * (0.005 + 0.0005 * length(g.positions[i]));
            int occluded = 0;
            const std::vector<Vec3> directions = occlusion::cosineDirections(strata, random);
            for (const Vec3& d : directions) {
                RTCRay ray = makeRay(origin, occlusion::aroundNormal(d, n), radius);
                rtcOccluded1(scene, &context, &ray);
                occluded += ray.tfar < 0.0f;
            }
            open[i] = 1.0f - float(occluded) / float(directions.size());
        }
    });
    return open;
}

std::vector<float> readOcclusion(const harness::SsaoRig& rig)
{
    const std::vector<unsigned char> rgb = rig.readImage();
    std::vector<float> values(rgb.size() / 3);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = rgb[i * 3] / 255.0f;
    return values;
}

void saveGrey(const std::string& path, const std::vector<float>& values)
{
    Image image(width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double v = values[std::size_t(height - 1 - y) * width + x];
            image.set(x, y, {v, v, v});
        }
    std::string error;
    if (!writeFileAtomically(path, encodePng(image), error))
        std::fprintf(stderr, "%s\n", error.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const bool writeImages = argc > 1 && std::strcmp(argv[1], "--images") == 0;
    if (!harness::openHiddenWindow("ao_reference_bench")) {
        std::fprintf(stderr, "Needs a display with OpenGL 2.1: run it under scripts/with-display\n");
        return 1;
    }
    // The rig works in the data folder.
    const std::string outputFolder = std::filesystem::current_path().string();
    harness::SsaoRig rig(width, height);
    Scene* scene = rig.complete() ? rig.loadScene("models/divazivor/divazivor.fbx") : nullptr;
    auto* path = dynamic_cast<FollowCamera*>(activeCamera);
    if (!scene || !path) {
        std::fprintf(stderr, "The demo scene did not load; build the project first so that data/ holds it.\n");
        return 1;
    }
    RTCDevice device = rtcNewDevice("threads=4");
    if (!device) {
        std::fprintf(stderr, "Embree did not start (error %d)\n", int(rtcGetDeviceError(nullptr)));
        return 1;
    }
    int status = 0;
    std::printf("| view | mean absolute error | correlation | mean: ours / reference "
                "| primary rays on the G-buffer |\n");
    std::printf("|---|---|---|---|---|\n");
    for (int point : pathPoints) {
        const Vector3 eye = path->pathPoints[point - 1], target = path->target;
        rig.look({{eye.x, eye.y, eye.z}, {target.x, target.y, target.z}});
        rig.renderGeometry();
        const GBuffer g = readGBuffer(rig);
        rig.resolve(occlusionOnlyMode, radius);
        const std::vector<float> ours = readOcclusion(rig);

        TracedScene traced;
        buildViewScene(device, *scene, rig.camera().viewMatrix, traced);
        const double agreement = primaryAgreement(traced.scene, g, rig.camera().projectionMatrix);
        const std::vector<float> reference = tracedOcclusion(traced.scene, g, point);

        const auto blurredOurs = occlusion::boxBlur(ours, g.geometry, width, height, blurSize);
        const auto blurredReference = occlusion::boxBlur(reference, g.geometry, width, height, blurSize);
        const occlusion::Figures f = occlusion::compare(blurredOurs, blurredReference, g.geometry);
        std::printf("| %d | %.4f | %.3f | %.3f / %.3f | %.2f %% |\n", point, f.meanAbsoluteError, f.correlation,
                    f.meanOurs, f.meanReference, 100.0 * agreement);
        std::fflush(stdout);
        if (writeImages) {
            const std::string stem = outputFolder + "/ao_view" + std::to_string(point);
            saveGrey(stem + "_ours.png", blurredOurs);
            saveGrey(stem + "_reference.png", blurredReference);
            saveGrey(stem + "_ours_unblurred.png", ours);
            saveGrey(stem + "_reference_unblurred.png", reference);
        }
        if (agreement < minimumAgreement)
            status = 1;
    }
    rtcReleaseDevice(device);
    return status;
}
