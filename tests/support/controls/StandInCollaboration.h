#pragma once

#include "riffs/DCollaboration.h"

namespace marrowfen::test {

/// What the controls know of Jamlace, for a test to set. It is installed for as long as it lives.
class StandInCollaboration {
public:
    struct State : DCollaboration {
        bool IsConnected() const override { return connected; }
        bool IsAuthenticated() const override { return authenticated; }
        DNode* TrackerClient() const override { return tracker; }
        std::string SignedInUserName() const override { return "me"; }

        bool connected = false;
        bool authenticated = false;
        DNode* tracker = nullptr;
    };

    StandInCollaboration() { DCollaboration::Install(mState); }
    ~StandInCollaboration() { DCollaboration::Install(nullptr); }

    State* operator->() const { return mState.get(); }

private:
    const std::shared_ptr<State> mState = std::make_shared<State>();
};

} // namespace marrowfen::test
