#pragma once

#include "support/network/LoopbackListener.h"

#include <map>
#include <set>

namespace marrowfen::test {

/// Serves fixed pages over HTTP on loopback; every other path is not found. A path is matched without its query.
class StandInWebServer {
public:
    void Serve(const std::string& path, const std::string& body);
    /// Sends these bytes as the whole answer, headers and all.
    void ServeRaw(const std::string& path, const std::string& answer);
    /// Answers with a body that never ends, two bytes every half second, as a slow or hostile service would.
    void Trickle(const std::string& path);

    int Port() const { return mListener.Port(); }
    /// The host and the port, as the web host setting takes them.
    std::string Host() const;
    std::string Address(const std::string& path) const { return "http://" + Host() + path; }
    /// The path and query of each request so far.
    std::vector<std::string> Requests() const;

private:
    void Answer(DSocket& client);

    mutable std::mutex mMutex;
    std::map<std::string, std::string> mAnswers;
    std::set<std::string> mTrickled;
    std::vector<std::string> mRequests;
    LoopbackListener mListener{[this](DSocket& client) { Answer(client); }};
};

} // namespace marrowfen::test
