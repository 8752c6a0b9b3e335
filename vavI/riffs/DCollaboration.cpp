#include "riffs/DCollaboration.h"

#include "foundation/DLock.h"
#include "foundation/UserAccount.h"

namespace marrowfen {

namespace {

struct Installation {
    DLock lock{"collaboration"};
    std::shared_ptr<DCollaboration> current = std::make_shared<DCollaboration>();
};

Installation& Installed()
{
    static Installation installation;
    return installation;
}

} // namespace

std::shared_ptr<DCollaboration> DCollaboration::Current()
{
    const DScopedLock lock(Installed().lock);
    return Installed().current;
}

void DCollaboration::Install(std::shared_ptr<DCollaboration> collaboration)
{
    if (!collaboration)
        collaboration = std::make_shared<DCollaboration>();
    const DScopedLock lock(Installed().lock);
    Installed().current.swap(collaboration);
}

const std::string& DCollaboration::LocalAccountName()
{
    // Every take that starts asks, on the audio thread, and the name comes from a file.
    static const std::string name = AccountName();
    return name;
}

} // namespace marrowfen
