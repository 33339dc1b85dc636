#include "fbx/Manager.h"

#include <new>

namespace fbx {

Manager* Manager::create()
{
    return new (std::nothrow) Manager();
}

void Manager::destroy()
{
    delete this;
}

}  // namespace fbx
