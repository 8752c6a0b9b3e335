/*
 * Keeps the installed host in a function-local static slot, built with a default host on first
 * use, so Installed has an answer even before Install has run.
 */
#include "backing/drums/DDrumHost.h"

#include "foundation/parameters/DPublished.h"

namespace marrowfen {

namespace {

DPublished<std::shared_ptr<const DDrumHost>>& Slot()
{
    static DPublished<std::shared_ptr<const DDrumHost>> slot(std::make_shared<DDrumHost>());
    return slot;
}

} // namespace

void DDrumHost::Install(std::shared_ptr<const DDrumHost> host)
{
    Slot().Set(host ? std::move(host) : std::make_shared<DDrumHost>());
}

std::shared_ptr<const DDrumHost> DDrumHost::Installed()
{
    return Slot().Copy();
}

} // namespace marrowfen
