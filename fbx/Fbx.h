// Everything a user of the FBX reader needs, in one include.
#pragma once

#include "fbx/ImportOptions.h"
#include "fbx/Importer.h"
#include "fbx/IoPluginRegistry.h"
#include "fbx/Layer.h"
#include "fbx/LayerElement.h"
#include "fbx/Manager.h"
#include "fbx/Mesh.h"
#include "fbx/Node.h"
#include "fbx/NodeAttribute.h"
#include "fbx/Scene.h"
#include "fbx/Vector.h"
