// Linked into every program of a build under AddressSanitizer.
//
// What a library sets up and never undoes is left with nothing pointing at it once the library is unloaded, and
// LeakSanitizer reports it at exit from a module that it can no longer name, so that no suppression can find it. Kept
// loaded, such a library still points at what it set up, and nothing needs to be passed over:
// - ALSA loads its PipeWire plug-in while the audio devices are listed, and unloads it with PipeWire's library soon
//   after.
// - Mesa loads its software renderer, and with it its table of GL functions, for a plug-in's editor that draws with
//   OpenGL, and unloads them when the editor's display closes.

#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace {

[[gnu::constructor]] void KeepPipeWireLoaded()
{
    dlopen("libpipewire-0.3.so.0", RTLD_LAZY | RTLD_NODELETE);
}

bool IsMesaDriver(void* library)
{
    const link_map* map = nullptr;
    return dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && std::strstr(map->l_name, "_dri.so");
}

} // namespace

// Every library's calls come here first, Mesa's own too.
extern "C" int dlclose(void* library)
{
    static const auto close = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "dlclose"));
    return IsMesaDriver(library) ? 0 : close(library);
}
