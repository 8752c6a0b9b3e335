// Linked into every program of a build under AddressSanitizer or ThreadSanitizer, which both lose track of a library
// that is unloaded:
// - What the library set up and never undid is left with nothing pointing at it, and LeakSanitizer reports it at exit
//   from a module that it can no longer name, so that no suppression can find it.
// - A library loaded again at the place where it was before inherits ThreadSanitizer's record of the accesses made
//   there, and every read of its own constant data is reported as racing with a write from before it was loaded.
// Kept loaded, these libraries stay in view:
// - ALSA loads its PipeWire plug-in while the audio devices are listed, and unloads it with PipeWire's library soon
//   after.
// - Each JACK client of PipeWire's libjack loads PipeWire's modules, and unloads them when it closes.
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

bool IsKeptLoaded(void* library)
{
    const link_map* map = nullptr;
    return dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 &&
           (std::strstr(map->l_name, "/pipewire-0.3/libpipewire-module-") || std::strstr(map->l_name, "_dri.so"));
}

} // namespace

// Every library's calls come here first, PipeWire's and Mesa's own too.
extern "C" int dlclose(void* library)
{
    static const auto close = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "dlclose"));
    return IsKeptLoaded(library) ? 0 : close(library);
}
