// Placeholder until the loaders land: every load fails.
#include "resources/ResourceManager.h"

#include <cstdio>

ResourceManager::ResourceManager() = default;
ResourceManager::~ResourceManager() = default;

void ResourceManager::release() { delete this; }

int ResourceManager::loadShader(std::string path)
{
    std::printf("file %s not found\n", path.c_str());
    return -1;
}

int ResourceManager::loadTexture(std::string key)
{
    std::printf("file %s not found\n", key.c_str());
    return -1;
}

int ResourceManager::loadCubeMap(std::string) { return 0; }

Scene* ResourceManager::loadScene(std::string) { return nullptr; }

int ResourceManager::compileShader(std::string, unsigned int) { return -1; }
