// Import speed and peak memory of the FBX reader on large generated files:
// 2 million triangles of height field (normals by polygon vertex, UVs
// index-to-direct) as one mesh and as 64 meshes, each with zlib and with raw
// arrays, and a smaller ASCII file. Binary imports are reported as a ratio to
// a fixed floor measured in the same run: map the file and zlib-inflate (or
// copy, for raw arrays) every array the import decodes into fresh buffers,
// with no parsing at all. Peak memory is the high-water resident size of a
// fresh process that imports the file once. Files are written once by tools'
// FBX writer and kept in the build folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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

enum class Encoding { Zlib, Raw, Ascii };

struct FileKind {
    int side;        // vertices along each side of the whole field
    int tiles;       // meshes along each side: tiles^2 meshes
    Encoding encoding;
};

// Vertices [x0, x0 + quads] x [y0, y0 + quads] of a field of n x n vertices
// as one mesh; heights and normals depend on the field position only.
fbxwriter::FbxSceneBuilder::Mesh tileMesh(int n, int x0, int y0, int quads) {
    auto z = [n](int x, int y) {
        x = std::clamp(x, 0, n - 1);
        y = std::clamp(y, 0, n - 1);
        return 4.0 * std::sin(x * 0.05) * std::cos(y * 0.07) + 0.3 * noise(static_cast<std::uint64_t>(y) * n + x);
    };
    const int side = quads + 1;
    fbxwriter::FbxSceneBuilder::Mesh mesh;
    mesh.name = "terrain";
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) {
            const std::uint64_t i = static_cast<std::uint64_t>(y) * n + x;
            mesh.positions.insert(mesh.positions.end(), {x + 0.1 * noise(i + 7), y + 0.1 * noise(i + 11), z(x, y)});
        }
    fbxwriter::FbxSceneBuilder::LayerElement normals;
    normals.mapping = "ByPolygonVertex";
    normals.reference = "Direct";
    fbxwriter::FbxSceneBuilder::LayerElement uvs;
    uvs.mapping = "ByPolygonVertex";
    uvs.reference = "IndexToDirect";
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) uvs.values.insert(uvs.values.end(), {x / double(n - 1), y / double(n - 1)});
    const std::size_t corners = static_cast<std::size_t>(quads) * quads * 6;
    mesh.polygons.reserve(corners / 3);
    normals.values.reserve(corners * 3);
    uvs.indices.reserve(corners);
    for (int y = 0; y < quads; ++y)
        for (int x = 0; x < quads; ++x) {
            const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            for (const auto& triangle : {std::vector<std::int32_t>{a, b, d}, std::vector<std::int32_t>{a, d, c}}) {
                for (int v : triangle) {
                    const int fx = x0 + v % side, fy = y0 + v / side;
                    const double dx = z(fx + 1, fy) - z(fx - 1, fy), dy = z(fx, fy + 1) - z(fx, fy - 1);
                    const double length = std::sqrt(dx * dx + dy * dy + 4.0);
                    normals.values.insert(normals.values.end(), {-dx / length, -dy / length, 2.0 / length});
                    uvs.indices.push_back(v);
                }
                mesh.polygons.push_back(triangle);
            }
        }
    mesh.normals = std::move(normals);
    mesh.uvs = std::move(uvs);
    return mesh;
}

std::string writeMeshFile(const FileKind& kind) {
    static const char* const suffixes[] = {"zlib.fbx", "raw.fbx", "ascii.fbx"};
    const std::string path = std::string(BENCH_DATA_DIR) + "/grid-" + std::to_string(kind.tiles * kind.tiles) +
                             "-mesh-" + std::to_string(kind.side) + "-" +
                             suffixes[static_cast<int>(kind.encoding)];
    if (std::filesystem::exists(path)) return path;
    std::fprintf(stderr, "writing %s (once)...\n", path.c_str());

    fbxwriter::FbxSceneBuilder builder(7400);
    const int quads = (kind.side - 1) / kind.tiles;
    for (int ty = 0; ty < kind.tiles; ++ty)
        for (int tx = 0; tx < kind.tiles; ++tx)
            builder.addMesh("terrain", fbxwriter::FbxSceneBuilder::root, {},
                            tileMesh(kind.side, tx * quads, ty * quads, quads));
    std::string error;
    std::vector<std::uint8_t> binary;
    std::string text;
    const bool encoded =
        kind.encoding == Encoding::Ascii
            ? fbxwriter::writeAscii(builder.build(), fbxwriter::AsciiOptions{7400}, text, error)
            : fbxwriter::writeBinary(builder.build(),
                                     fbxwriter::BinaryOptions{7400, kind.encoding == Encoding::Raw ? SIZE_MAX : 128},
                                     binary, error);
    const std::string partial = path + ".partial";
    if (encoded) {
        std::ofstream out(partial, std::ios::binary);
        if (kind.encoding == Encoding::Ascii)
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
        else
            out.write(reinterpret_cast<const char*>(binary.data()), static_cast<std::streamsize>(binary.size()));
        if (!out) error = "cannot write " + partial;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "cannot write the benchmark file: %s\n", error.c_str());
        std::exit(1);
    }
    std::filesystem::rename(partial, path);
    return path;
}

const std::string& meshFile(const FileKind& kind) {
    static std::map<std::string, std::string> paths;
    const std::string key = std::to_string(kind.side) + "/" + std::to_string(kind.tiles) + "/" +
                            std::to_string(static_cast<int>(kind.encoding));
    auto found = paths.find(key);
    if (found == paths.end()) found = paths.emplace(key, writeMeshFile(kind)).first;
    return found->second;
}

double fileBytes(const std::string& path) { return static_cast<double>(std::filesystem::file_size(path)); }

void addRates(benchmark::State& state, const std::string& path, int side) {
    state.counters["MB/s"] = benchmark::Counter(fileBytes(path) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["triangles/s"] = benchmark::Counter(triangles(side), benchmark::Counter::kIsIterationInvariantRate);
}

// Imports the file and touches every mesh; false with the importer's error.
bool importOnce(const std::string& path, std::string& error) {
    fbx::Manager* manager = fbx::Manager::create();
    fbx::Importer* importer = manager->createImporter("");
    fbx::Scene* scene = manager->createScene("");
    const bool ok = importer->openFile(path) && importer->importScene(scene, nullptr);
    if (ok) {
        const fbx::Node* root = scene->rootNode();
        for (int i = 0; i < root->childCount(); ++i) {
            const fbx::Mesh* mesh = root->childAt(i)->meshAttribute();
            benchmark::DoNotOptimize(mesh->controlPoints());
            benchmark::DoNotOptimize(mesh->polygonCount());
            benchmark::DoNotOptimize(mesh->layerAt(0)->normalElement()->directArray().count());
        }
    } else {
        error = importer->lastErrorText();
    }
    manager->destroy();
    return ok;
}

// -- Peak memory

constexpr const char* peakMemoryFlag = "--import-once-for-peak-memory";

// The child's side: import once, then print the high-water resident size.
int reportPeakMemory(const char* path) {
    std::string error;
    if (!importOnce(path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) std::printf("%s\n", line.c_str() + 6);
    return 0;
}

// A fresh process of this program imports once: no memory of this one counts.
double peakMemoryMiB(const std::string& path) {
    const std::string command =
        std::filesystem::read_symlink("/proc/self/exe").string() + " " + peakMemoryFlag + " '" + path + "'";
    std::FILE* child = popen(command.c_str(), "r");
    if (!child) return -1.0;
    double kiB = -1.0;
    if (std::fscanf(child, "%lf", &kiB) != 1) kiB = -1.0;
    return pclose(child) == 0 && kiB > 0 ? kiB / 1024.0 : -1.0;
}

// -- The floor

// Where the arrays the import decodes sit in the file, found once with the
// reader's own record parser (outside any timing).
struct ArrayLocation {
    std::uint64_t offset;
    std::uint64_t length;
    std::uint64_t decodedBytes;
    bool zlib;
};

std::vector<ArrayLocation> locateArrays(const std::string& path) {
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
        arrays.push_back({p.offset, p.length, p.count * elementSize, p.encoding == 1});
    }
    return arrays;
}

// Map the file and zlib-inflate (or copy) every array into a fresh buffer of
// its decoded size.
bool floorOnce(const std::string& path, const std::vector<ArrayLocation>& arrays) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat info {};
    fstat(fd, &info);
    const auto size = static_cast<std::size_t>(info.st_size);
    void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    const auto* data = static_cast<const std::uint8_t*>(mapping);
    z_stream stream{};
    inflateInit(&stream);
    bool ok = true;
    for (const ArrayLocation& array : arrays) {
        void* out = std::malloc(array.decodedBytes);
        if (array.zlib) {
            inflateReset(&stream);
            stream.next_in = const_cast<Bytef*>(data + array.offset);
            stream.avail_in = static_cast<uInt>(array.length);
            stream.next_out = static_cast<Bytef*>(out);
            stream.avail_out = static_cast<uInt>(array.decodedBytes);
            ok = ok && inflate(&stream, Z_FINISH) == Z_STREAM_END;
        } else {
            std::memcpy(out, data + array.offset, array.decodedBytes);
        }
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    inflateEnd(&stream);
    munmap(mapping, size);
    return ok;
}

using Clock = std::chrono::steady_clock;

// The floor's time for a file: the best of a few runs, measured once per
// process, so each import is compared with the floor of the same run.
double floorMilliseconds(const std::string& path) {
    static std::map<std::string, double> floors;
    const auto found = floors.find(path);
    if (found != floors.end()) return found->second;
    const std::vector<ArrayLocation> arrays = locateArrays(path);
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        if (!floorOnce(path, arrays)) return -1.0;
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return floors[path] = best;
}

// -- Benchmarks

void importBenchmark(benchmark::State& state, const FileKind& kind) {
    const std::string& path = meshFile(kind);
    const bool binary = kind.encoding != Encoding::Ascii;
    const double floor = binary ? floorMilliseconds(path) : 0.0;
    double best = 1e300;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::string error;
        if (!importOnce(path, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    addRates(state, path, kind.side);
    state.counters["best_ms"] = best;
    if (binary) {
        state.counters["floor_ms"] = floor;
        state.counters["xFloor"] = best / floor;
    }
    state.counters["peak_MiB"] = peakMemoryMiB(path);
}

void BM_ImportOneMeshZlib(benchmark::State& state) { importBenchmark(state, {binarySide, 1, Encoding::Zlib}); }
void BM_Import64MeshesZlib(benchmark::State& state) { importBenchmark(state, {binarySide, 8, Encoding::Zlib}); }
void BM_ImportOneMeshRaw(benchmark::State& state) { importBenchmark(state, {binarySide, 1, Encoding::Raw}); }
void BM_Import64MeshesRaw(benchmark::State& state) { importBenchmark(state, {binarySide, 8, Encoding::Raw}); }
// ASCII 7.4 of the same kind of mesh, smaller: text is about 3 times the size.
void BM_ImportAscii(benchmark::State& state) { importBenchmark(state, {asciiSide, 1, Encoding::Ascii}); }

BENCHMARK(BM_ImportOneMeshZlib)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Import64MeshesZlib)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ImportOneMeshRaw)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Import64MeshesRaw)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ImportAscii)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], peakMemoryFlag) == 0) return reportPeakMemory(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
