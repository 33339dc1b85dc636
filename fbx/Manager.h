// Owner object of the FBX reader: everything the scene import makes through it
// belongs to it and goes when it is destroyed. Made once, with the resource
// manager, and destroyed with it.
#pragma once

namespace fbx {

class Manager {
public:
    // A new manager, or null when none could be made.
    static Manager* create();
    // Frees the manager and whatever still belongs to it; do not use it afterwards.
    void destroy();

    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

private:
    Manager() = default;
    ~Manager() = default;
};

}  // namespace fbx
