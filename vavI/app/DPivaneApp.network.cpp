// The Jamlace session as the rest of the application asks after it. DConnections follows its connections.

#include "app/DPivaneApp.h"

#include "riffs/DCollaboration.h"

namespace marrowfen {

bool DPivaneApp::IsSessionConnected()
{
    return DCollaboration::Current()->IsConnected();
}

} // namespace marrowfen
