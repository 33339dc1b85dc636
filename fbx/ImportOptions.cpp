// Named boolean import options.
#include "fbx/ImportOptions.h"

namespace fbx {

bool ImportOptions::boolOption(const std::string& name, bool fallback) const {
    const auto it = options_.find(name);
    return it == options_.end() ? fallback : it->second;
}

}  // namespace fbx
