/*
 * Answers HTTP requests from a table of prepared answers, keyed by decoded path. Each connection
 * carries one request: Answer reads it, notes its target, sends the answer and returns, upon which
 * the listener shuts the connection down. The test's thread and the serving threads share the
 * tables under mMutex.
 */
#include "support/network/StandInWebServer.h"

#include "foundation/PercentEncoding.h"
#include "foundation/StringUtilities.h"

#include <thread>

namespace marrowfen::test {

void StandInWebServer::Serve(const std::string& path, const std::string& body)
{
    ServeRaw(path, Format("HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n", body.size()) + body);
}

void StandInWebServer::ServeRaw(const std::string& path, const std::string& answer)
{
    const std::lock_guard guard(mMutex);
    mAnswers[path] = answer;
}

void StandInWebServer::Trickle(const std::string& path)
{
    const std::lock_guard guard(mMutex);
    mTrickled.insert(path);
}

std::string StandInWebServer::Host() const
{
    return Format("%s:%d", kLoopback, Port());
}

std::vector<std::string> StandInWebServer::Requests() const
{
    const std::lock_guard guard(mMutex);
    return mRequests;
}

void StandInWebServer::Answer(DSocket& client)
{
    std::string request;
    // Reads up to the blank line that ends the headers, which may take several receives.
    while (!Contains(request, "\r\n\r\n"))
        request += client.Receive();
    const std::string target = Split(request, ' ').at(1);

    std::unique_lock lock(mMutex);
    mRequests.push_back(target);
    // The query is cut off before decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?c=1" becomes "/a?b".
    const std::string path = PercentDecode(Split(target, '?').front());
    const auto found = mAnswers.find(path);
    const std::string answer = found != mAnswers.end() ? found->second : "HTTP/1.0 404 Not Found\r\n\r\n";
    const bool trickles = mTrickled.contains(path);
    // A trickled answer goes on for as long as the client stays, and would block all other
    // requests if it held the lock.
    lock.unlock();
    if (!trickles)
        return client.Send(answer);

    // Until the client gives up, which makes Send throw.
    client.Send("HTTP/1.0 200 OK\r\n\r\n");
    while (true) {
        client.Send("  ");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

} // namespace marrowfen::test
