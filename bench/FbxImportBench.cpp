// Import speed of the FBX reader on a large binary file (a height-field mesh
// of about 2 million triangles, zlib-compressed arrays, normals by polygon
// vertex, UVs index-to-direct), next to the floor: mapping the file and
// inflating the same arrays into fresh buffers, with no parsing at all; and a
// smaller ASCII file. Files are written once by tools' FBX writer and kept in
// the build folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fbx/BinaryParser.h"
#include "fbx/Document.h"
#include "fbx/Fbx.h"
#include "tools/FbxSceneBuilder.h"
#include "tools/FbxWriter.h"

namespace {

// (side - 1)^2 * 2 triangles: 2 million in binary, 200 thousand in ASCII.
constexpr int binarySide = 1001;
constexpr int asciiSide = 317;
double triangles(int side) { return 2.0 * (side - 1) * (side - 1); }

// Deterministic noise so that the arrays do not compress to nothing.
double noise(std::uint64_t i) {
    i = (i ^ (i >> 31)) * 0x7fb5d329728ea185ull;
    i = (i ^ (i >> 27)) * 0x81dadef4bc2dd44dull;
    return static_cast<double>((i ^ (i >> 33)) >> 11) / 9007199254740992.0 - 0.5;
}

std::string writeMeshFile(int n, fbxwriter::FbxFormat format) {
    const bool binary = format == fbxwriter::FbxFormat::Binary;
    const std::string path = std::string(BENCH_DATA_DIR) + "/grid-mesh-" + std::to_string(n) +
                             (binary ? "-binary.fbx" : "-ascii.fbx");
    if (std::filesystem::exists(path)) return path;
    std::fprintf(stderr, "writing %s (once)...\n", path.c_str());

    fbxwriter::FbxSceneBuilder::Mesh mesh;
    mesh.name = "terrain";
    auto height = [](double x, double y, std::uint64_t i) {
        return 4.0 * std::sin(x * 0.05) * std::cos(y * 0.07) + 0.3 * noise(i);
    };
    mesh.positions.reserve(3u * n * n);
    std::vector<double> z(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * n + x;
            z[i] = height(x, y, i);
            mesh.positions.insert(mesh.positions.end(), {x + 0.1 * noise(i + 7), y + 0.1 * noise(i + 11), z[i]});
        }
    fbxwriter::FbxSceneBuilder::LayerElement normals;
    normals.mapping = "ByPolygonVertex";
    normals.reference = "Direct";
    fbxwriter::FbxSceneBuilder::LayerElement uvs;
    uvs.mapping = "ByPolygonVertex";
    uvs.reference = "IndexToDirect";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) uvs.values.insert(uvs.values.end(), {x / double(n - 1), y / double(n - 1)});
    auto pushNormal = [&](int vertex) {
        const int x = vertex % n, y = vertex / n;
        const double dx = z[static_cast<std::size_t>(y) * n + std::min(x + 1, n - 1)] - z[static_cast<std::size_t>(y) * n + std::max(x - 1, 0)];
        const double dy = z[static_cast<std::size_t>(std::min(y + 1, n - 1)) * n + x] - z[static_cast<std::size_t>(std::max(y - 1, 0)) * n + x];
        const double length = std::sqrt(dx * dx + dy * dy + 4.0);
        normals.values.insert(normals.values.end(), {-dx / length, -dy / length, 2.0 / length});
    };
    mesh.polygons.reserve(static_cast<std::size_t>(triangles(n)));
    normals.values.reserve(static_cast<std::size_t>(triangles(n)) * 9);
    uvs.indices.reserve(static_cast<std::size_t>(triangles(n)) * 3);
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const int a = y * n + x, b = a + 1, c = a + n, d = c + 1;
            for (const auto& triangle : {std::vector<std::int32_t>{a, b, d}, std::vector<std::int32_t>{a, d, c}}) {
                for (int v : triangle) {
                    pushNormal(v);
                    uvs.indices.push_back(v);
                }
                mesh.polygons.push_back(triangle);
            }
        }
    mesh.normals = std::move(normals);
    mesh.uvs = std::move(uvs);

    fbxwriter::FbxSceneBuilder builder(7400);
    builder.addMesh("terrain", fbxwriter::FbxSceneBuilder::root, {}, mesh);
    mesh = {};
    std::string error;
    const std::string partial = path + ".partial";
    if (!fbxwriter::saveFbx(partial, builder.build(), format, 7400, error)) {
        std::fprintf(stderr, "cannot write the benchmark file: %s\n", error.c_str());
        std::exit(1);
    }
    std::filesystem::rename(partial, path);
    return path;
}

const std::string& largeFile() {
    static const std::string path = writeMeshFile(binarySide, fbxwriter::FbxFormat::Binary);
    return path;
}

const std::string& asciiFile() {
    static const std::string path = writeMeshFile(asciiSide, fbxwriter::FbxFormat::Ascii);
    return path;
}

double fileBytes(const std::string& path) { return static_cast<double>(std::filesystem::file_size(path)); }

void addRates(benchmark::State& state, const std::string& path, int side) {
    state.counters["MB/s"] = benchmark::Counter(fileBytes(path) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["triangles/s"] = benchmark::Counter(triangles(side), benchmark::Counter::kIsIterationInvariantRate);
}

void importOnce(benchmark::State& state, const std::string& path) {
    fbx::Manager* manager = fbx::Manager::create();
    fbx::Importer* importer = manager->createImporter("");
    fbx::Scene* scene = manager->createScene("");
    if (importer->openFile(path) && importer->importScene(scene, nullptr)) {
        benchmark::DoNotOptimize(scene->rootNode()->childAt(0)->meshAttribute()->polygonCount());
    } else {
        state.SkipWithError(importer->lastErrorText().c_str());
    }
    manager->destroy();
}

// Where the arrays the import decodes sit in the file, found once with the
// reader's own record parser (outside any timing).
struct ArrayLocation {
    std::uint64_t offset;
    std::uint64_t length;
    std::uint64_t decodedBytes;
};

std::vector<ArrayLocation> locateArrays() {
    const std::string path = largeFile();
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fbx::Document document;
    fbx::BinaryParser::Header header;
    std::string error;
    if (!fbx::BinaryParser::readHeader(bytes.data(), bytes.size(), header, error) ||
        !fbx::BinaryParser(bytes.data(), bytes.size(), header, document).parse(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    std::vector<ArrayLocation> arrays;
    for (fbx::ElementId e = 1; e < document.elementCount(); ++e) {
        const std::string_view name = document.element(e).name;
        if (name != "Vertices" && name != "PolygonVertexIndex" && name != "Normals" && name != "UV" && name != "UVIndex")
            continue;
        const fbx::Property& p = document.property(document.element(e).firstProperty);
        const std::uint64_t elementSize = p.type == 'd' ? 8 : 4;
        arrays.push_back({p.offset, p.length, p.count * elementSize});
    }
    return arrays;
}

void BM_ImportLargeBinaryFbx(benchmark::State& state) {
    for (auto _ : state) importOnce(state, largeFile());
    addRates(state, largeFile(), binarySide);
}

// ASCII 7.4 of the same kind of mesh, smaller: text is about 3 times the size.
void BM_ImportAsciiFbx(benchmark::State& state) {
    for (auto _ : state) importOnce(state, asciiFile());
    addRates(state, asciiFile(), asciiSide);
}

// The floor: map the file as the importer does and inflate every array the
// import decodes into a fresh buffer of its decoded size.
void BM_FloorMapAndInflate(benchmark::State& state) {
    const std::string& path = largeFile();
    const std::vector<ArrayLocation> arrays = locateArrays();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat info {};
        fstat(fd, &info);
        const auto size = static_cast<std::size_t>(info.st_size);
        void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ::close(fd);
        const auto* data = static_cast<const std::uint8_t*>(mapping);
        z_stream stream{};
        inflateInit(&stream);
        for (const ArrayLocation& array : arrays) {
            void* out = std::malloc(array.decodedBytes);
            inflateReset(&stream);
            stream.next_in = const_cast<Bytef*>(data + array.offset);
            stream.avail_in = static_cast<uInt>(array.length);
            stream.next_out = static_cast<Bytef*>(out);
            stream.avail_out = static_cast<uInt>(array.decodedBytes);
            if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(out);
            std::free(out);
        }
        inflateEnd(&stream);
        munmap(mapping, size);
    }
    addRates(state, largeFile(), binarySide);
}

BENCHMARK(BM_FloorMapAndInflate)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ImportLargeBinaryFbx)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ImportAsciiFbx)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
