#pragma once

#include "backing/rewire/ReWireRecords.h"

#include <memory>
#include <string>

namespace marrowfen {

/// A mixer library that has been loaded, for as long as this object lives.
class DReWireLibrary : public ReWireFunctions {
public:
    /// Null when there is no such library, or it lacks an entry point.
    static std::unique_ptr<DReWireLibrary> Load(const std::string& name);

    DReWireLibrary(const DReWireLibrary&) = delete;
    DReWireLibrary& operator=(const DReWireLibrary&) = delete;
    ~DReWireLibrary();

private:
    explicit DReWireLibrary(void* module) : ReWireFunctions(), mModule(module) {}

    void* const mModule;
};

} // namespace marrowfen
