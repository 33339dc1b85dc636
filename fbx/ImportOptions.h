// Named boolean options of an import ("MODEL", "TEXTURE", ...). The reader
// always reads nodes and meshes; the options are kept for the caller to query.
#pragma once

#include <map>
#include <string>

#include "fbx/Object.h"

namespace fbx {

class ImportOptions : public Object {
public:
    explicit ImportOptions(std::string name) : Object(std::move(name)) {}

    void setBoolOption(const std::string& name, bool value) { options_[name] = value; }
    // `fallback` when the option was never set.
    bool boolOption(const std::string& name, bool fallback) const;

private:
    std::map<std::string, bool> options_;
};

}  // namespace fbx
