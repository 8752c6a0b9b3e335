/*
 * Loads a mixer library with dlopen and binds its entry points to the function pointers of the
 * base class.
 */
#include "backing/rewire/DReWireLibrary.h"

#include <dlfcn.h>

namespace marrowfen {

std::unique_ptr<DReWireLibrary> DReWireLibrary::Load(const std::string& name)
{
    // RTLD_NOW makes unresolved functions fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols from others.
    void* module = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;

    // Owns the module from here on, so returning null for a missing entry point also unloads it.
    std::unique_ptr<DReWireLibrary> library(new DReWireLibrary(module));
    bool complete = true;
    const auto bind = [&]<class Function>(Function& function, const char* entry) {
        function = reinterpret_cast<Function>(dlsym(module, entry));
        complete = complete && function;
    };
    bind(library->open, "RWM2OpenImp");
    bind(library->getDeviceCount, "RWM2GetDeviceCountImp");
    bind(library->getDeviceInfo, "RWM2GetDeviceInfoImp");
    bind(library->openDevice, "RWM2OpenDeviceImp");
    bind(library->driveAudio, "RWM2DriveAudioImp");
    bind(library->idle, "RWM2IdleImp");
    bind(library->isCloseDeviceOK, "RWM2IsCloseDeviceOKImp");
    bind(library->closeDevice, "RWM2CloseDeviceImp");
    bind(library->isCloseOK, "RWM2IsCloseOKImp");
    bind(library->close, "RWM2CloseImp");
    return complete ? std::move(library) : nullptr;
}

DReWireLibrary::~DReWireLibrary()
{
    // The bound function pointers are invalid after this.
    dlclose(mModule);
}

} // namespace marrowfen
