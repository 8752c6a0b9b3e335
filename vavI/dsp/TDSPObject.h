#pragma once

#include <memory>
#include <string>

namespace TDSP {

/// The root of every DSP class: a name for debugging and a way to forget the signal so far.
///
/// Objects are made on any thread and then belong to the one that processes with them. Processing validates nothing,
/// takes no lock and allocates nothing; setters must not run while a block does.
class TDSPObject {
public:
    explicit TDSPObject(std::string name);
    TDSPObject(const TDSPObject&) = delete;
    TDSPObject& operator=(const TDSPObject&) = delete;
    virtual ~TDSPObject() = default;

    /// Clears the processing state. Settings stay.
    virtual void Reset() {}

    const std::string& GetName() const { return mName; }

protected:
    /// An empty name gives way to the class's own.
    TDSPObject(const std::string& name, const char* className);

private:
    std::string mName;
};

} // namespace TDSP
