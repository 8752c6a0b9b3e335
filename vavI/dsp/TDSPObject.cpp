/*
 * Settles the name once, at construction; nothing in the class changes it later.
 */
#include "dsp/TDSPObject.h"

#include <utility>

namespace TDSP {

TDSPObject::TDSPObject(std::string name) : mName(std::move(name)) {}

TDSPObject::TDSPObject(const std::string& name, const char* className) : mName(name.empty() ? className : name) {}

} // namespace TDSP
