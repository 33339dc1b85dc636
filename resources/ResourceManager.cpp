// Construction and tear-down of the resource manager, and its shader and
// texture loaders. Needs a current GL context and DevIL, ILU and ILUT
// initialised with the OpenGL renderer. Scene import lives in SceneImport.cpp.
#include "resources/ResourceManager.h"

#include "fbx/Manager.h"
#include "resources/FileReading.h"
#include "resources/ShaderLog.h"

#include <GL/glew.h>
#include <GL/glu.h>
#define ILUT_USE_OPENGL
#include <IL/il.h>
#include <IL/ilu.h>
#include <IL/ilut.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// Mesh name in the scene file -> image it is textured with.
const char* const materialRows[][2] = {
    {"BODEN", "textures/gras_1.bmp"},
    {"LAGERFEUER", "textures/lagerfeuer01.tga"},
    {"MAUER_SW", "textures/mauer_sw.tga"},
    {"WEINTURM", "textures/weinturm.tga"},
    {"AUSSICHTSTURM", "textures/aussichtsturm.tga"},
    {"HAUPTHAUS", "textures/haupthaus.tga"},
    {"DACH", "textures/haupthaus_dach.tga"},
    {"gemaelde_marvek", "textures/gemaelde.tga"},
    {"gemaelde_dobel", "textures/gemaelde.tga"},
    {"gemaelde_lune", "textures/gemaelde.tga"},
    {"TURM", "textures/turm.tga"},
    {"CONTAINER", "textures/containers.tga"},
    {"WAFFENKAMMER", "textures/waffenkammer.tga"},
    {"VORHANG", "textures/stoff.tga"},
    {"WEBS", "textures/cobweb4.tga"},
    {"STECKBRIEFE", "textures/steckbriefe.tga"},
    {"MOBILIAR", "textures/table.tga"},
    {"MAUER_SO", "textures/mauer_so.tga"},
    {"SCHMIEDE", "textures/schmiede.tga"},
    {"BANNER", "textures/soldknechte_banner.tga"},
    {"FLORA", "textures/flora.tga"},
    {"BAUM", "textures/tree_redbrown.tga"},
    // NOTE: names no image; meshes of this name stay untextured (-1).
    {"Fackelhalterung", "textures/"},
};

// In the order of the cube-map targets from GL_TEXTURE_CUBE_MAP_POSITIVE_X on.
const char* const faceFiles[6] = {
    "positive_x.png", "negative_x.png", "positive_y.png",
    "negative_y.png", "positive_z.png", "negative_z.png",
};

// One cube face as tightly packed 8-bit RGB.
struct FacePixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

// Converts the current DevIL image to 8-bit RGB when the decoder gave another
// layout (alpha, grey, palette, 16 bits). False when it cannot be converted.
bool convertCurrentImageToRgb8()
{
    if (ilGetInteger(IL_IMAGE_FORMAT) == IL_RGB && ilGetInteger(IL_IMAGE_TYPE) == IL_UNSIGNED_BYTE)
        return true;
    return ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE) == IL_TRUE;
}

// Scales the current DevIL image to side x side, bilinearly; the library's
// filter setting is left as it was found.
// NOTE: GL leaves a cube map incomplete unless its faces are square and of
// one size, and the whole sky then samples as black.
bool scaleCurrentImageToSquare(int side)
{
    if (ilGetInteger(IL_IMAGE_WIDTH) == side && ilGetInteger(IL_IMAGE_HEIGHT) == side)
        return true;
    const ILint filter = iluGetInteger(ILU_FILTER);
    iluImageParameter(ILU_FILTER, ILU_BILINEAR);
    const bool scaled = iluScale(ILuint(side), ILuint(side), 1) == IL_TRUE;
    iluImageParameter(ILU_FILTER, ILenum(filter));
    return scaled && ilGetInteger(IL_IMAGE_WIDTH) == side && ilGetInteger(IL_IMAGE_HEIGHT) == side;
}

// Copies the current DevIL image, already 8-bit RGB. False when its data do
// not hold all of its pixels; nothing beyond them is read.
bool copyCurrentImage(FacePixels& face)
{
    const ILubyte* data = ilGetData();
    const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    const ILint bytesPerPixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
    const ILint dataSize = ilGetInteger(IL_IMAGE_SIZE_OF_DATA);
    if (!data || width < 1 || height < 1 || bytesPerPixel != 3 || dataSize < 1)
        return false;
    const size_t needed = size_t(width) * size_t(height) * 3;
    if (size_t(dataSize) < needed)
        return false;
    face.width = width;
    face.height = height;
    face.rgb.assign(data, data + needed);
    return true;
}

// NOTE: a mesh name that the table lacks is chosen by the scene file, so it is
// opened only as a regular file below the working directory: a FIFO or device
// would block start-up for good, and an absolute or ".." path reads anywhere.
bool isRegularFileBelowWorkingDirectory(const std::string& name)
{
    const std::filesystem::path path(name);
    if (path.empty() || path.has_root_path())
        return false;
    for (const auto& part : path) {
        if (part == "..")
            return false;
    }
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

// -- Construction and tear-down

ResourceManager::ResourceManager()
{
    for (const auto& row : materialRows)
        materialTable[row[0]] = row[1];
    for (int i = 0; i < 6; ++i)
        cubeFaceNames[i] = faceFiles[i];

    fbxSdkManager = fbx::Manager::create();
    if (!fbxSdkManager)
        std::printf("fbxSdkManager could not be initialized.\n");
}

ResourceManager::~ResourceManager()
{
    // The GL objects named in the caches outlive the manager.
    shaderCache.clear();
    textureCache.clear();
    materialTable.clear();
    if (fbxSdkManager) {
        fbxSdkManager->destroy();
        fbxSdkManager = nullptr;
    }
}

void ResourceManager::release()
{
    delete this;
}

// -- Shader programs

int ResourceManager::loadShader(std::string path)
{
    if (auto cached = shaderCache.find(path); cached != shaderCache.end())
        return cached->second;

    const std::string description = readFileToString(path);
    if (description.empty()) {
        std::printf("file %s not found\n", path.c_str());
        return -1;
    }
    const size_t lineFeed = description.find('\n');
    if (lineFeed == std::string::npos) {
        std::printf("error processing file %s \n", path.c_str());
        return -1;
    }
    // Nothing is trimmed: a line end after the fragment path belongs to it.
    const std::string vertexPath = description.substr(0, lineFeed);
    const std::string fragmentPath = description.substr(lineFeed + 1);

    const int vertexStage = compileShader(vertexPath, GL_VERTEX_SHADER);
    const int fragmentStage = compileShader(fragmentPath, GL_FRAGMENT_SHADER);

    // NOTE: a failed stage (-1) is attached as is, which GL rejects, and the
    // program is handed out whether it linked or not; a failure is only printed.
    const GLuint program = glCreateProgram();
    glAttachShader(program, static_cast<GLuint>(vertexStage));
    glAttachShader(program, static_cast<GLuint>(fragmentStage));
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        std::printf("program %s failed to link:\n%s", path.c_str(), programLog(program).c_str());

    const int name = static_cast<int>(program);
    shaderCache[path] = name;
    return name;
}

int ResourceManager::compileShader(std::string path, unsigned int stageType)
{
    if (auto cached = shaderCache.find(path); cached != shaderCache.end())
        return cached->second;

    const std::string source = readFileToString(path);
    if (source.empty()) {
        std::printf("file %s not found\n", path.c_str());
        return -1;
    }
    const GLuint stage = glCreateShader(stageType);
    const GLchar* text = source.c_str();
    glShaderSource(stage, 1, &text, nullptr);
    glCompileShader(stage);
    GLint compiled = GL_FALSE;
    glGetShaderiv(stage, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
        std::printf("shader %s failed to compile:\n%s", path.c_str(), shaderLog(stage).c_str());

    const int name = static_cast<int>(stage);
    shaderCache[path] = name;
    return name;
}

// -- Textures and cube maps

int ResourceManager::loadTexture(std::string key)
{
    if (auto cached = textureCache.find(key); cached != textureCache.end())
        return cached->second;
    // One level deep: a table path is not looked up in the table again.
    bool fromTable = false;
    if (auto row = materialTable.find(key); row != materialTable.end()) {
        key = row->second;
        fromTable = true;
        if (auto cached = textureCache.find(key); cached != textureCache.end())
            return cached->second;
    }

    const GLuint texture =
        fromTable || isRegularFileBelowWorkingDirectory(key) ? ilutGLLoadImage(key.data()) : 0;
    if (texture == 0) {
        std::printf("file %s not found\n", key.c_str());
        return -1;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

    const int name = static_cast<int>(texture);
    textureCache[key] = name;
    return name;
}

int ResourceManager::loadCubeMap(std::string folder)
{
    if (auto cached = textureCache.find(folder); cached != textureCache.end())
        return cached->second;

    GLuint cubeMap = 0;
    glGenTextures(1, &cubeMap);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubeMap);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);

    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);

    // Every face is decoded before any goes up, so that a face that failed can
    // be filled with black of the size the others have. Every face becomes a
    // square as wide as the first face that loaded, capped at GL's largest cube
    // face: GLU would shrink a wider face anyway, and a thin strip's width
    // squared could pass the 32-bit byte count of a DevIL image.
    GLint largestSide = 0;
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &largestSide);
    FacePixels faces[6];
    bool ready[6] = {};
    int side = 0;
    for (int i = 0; i < 6; ++i) {
        const std::string facePath = folder + cubeFaceNames[i];
        if (!ilLoadImage(facePath.c_str()) || !convertCurrentImageToRgb8()) {
            std::printf("File %s could not be loaded!\n", facePath.c_str());
            continue;
        }
        if (side == 0)
            side = std::clamp(int(ilGetInteger(IL_IMAGE_WIDTH)), 1, std::max(int(largestSide), 1));
        if (!scaleCurrentImageToSquare(side)) {
            std::printf("File %s could not be scaled!\n", facePath.c_str());
            continue;
        }
        if (!copyCurrentImage(faces[i])) {
            std::printf("File %s could not be loaded!\n", facePath.c_str());
            continue;
        }
        ready[i] = true;
    }
    ilDeleteImages(1, &image);

    const int fillSide = std::max(side, 1);
    for (int i = 0; i < 6; ++i) {
        if (!ready[i]) {
            faces[i].width = fillSide;
            faces[i].height = fillSide;
            faces[i].rgb.assign(size_t(fillSide) * size_t(fillSide) * 3, 0);
        }
    }

    // NOTE: the rows are tightly packed; the default alignment of 4 would read
    // past the end of any face whose row is not a multiple of 4 bytes.
    GLint unpackAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 6; ++i) {
        gluBuild2DMipmaps(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, GL_RGB, faces[i].width, faces[i].height, GL_RGB,
                          GL_UNSIGNED_BYTE, faces[i].rgb.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);

    const int name = static_cast<int>(cubeMap);
    textureCache[folder] = name;
    return name;
}
