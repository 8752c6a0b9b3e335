#include "network/DeviceDiscovery.h"

#include "foundation/DThread.h"
#include "foundation/DebugLog.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>

#include <algorithm>
#include <memory>

namespace marrowfen {

namespace {

constexpr char kWebServiceType[] = "_http._tcp";
constexpr std::string_view kRecorderNames[] = {"Tapequad", "Deskreel", "halvik-iosdevice"};

constexpr int64_t kQuietMicroseconds = 1'000'000;
/// For a network that never falls quiet.
constexpr int64_t kLongestStepMicroseconds = 5'000'000;
constexpr int kPollMilliseconds = 50;

template <auto Free>
struct Freed {
    void operator()(auto* object) const { Free(object); }
};
template <class T, auto Free>
using Owned = std::unique_ptr<T, Freed<Free>>;

bool IsRecorder(std::string_view serviceName)
{
    return std::ranges::any_of(kRecorderNames, [&](std::string_view name) { return serviceName.ends_with(name); });
}

/// The daemon's replies are handled on the searching thread, inside AwaitReplies.
class DeviceSearch {
public:
    DMobileDevice Run()
    {
        int error = AVAHI_ERR_NO_MEMORY;
        if (mPoll)
            mClient.reset(avahi_client_new(avahi_simple_poll_get(mPoll.get()), {}, nullptr, nullptr, &error));
        if (!mClient) {
            LogError(error);
            return {};
        }
        Browse();
        if (!mDevice.serviceName.empty())
            Resolve();
        return mDevice.host.empty() ? DMobileDevice() : mDevice;
    }

private:
    void Browse()
    {
        const Owned<AvahiServiceBrowser, avahi_service_browser_free> browser(avahi_service_browser_new(
            mClient.get(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, kWebServiceType, nullptr, {}, BrowseReply, this));
        if (browser)
            AwaitReplies();
        else
            Fail();
    }

    void Resolve()
    {
        const Owned<AvahiServiceResolver, avahi_service_resolver_free> resolver(
            avahi_service_resolver_new(mClient.get(), mDevice.interfaceIndex, AVAHI_PROTO_UNSPEC,
                                       mDevice.serviceName.c_str(), mDevice.serviceType.c_str(), mDevice.domain.c_str(),
                                       AVAHI_PROTO_INET, AVAHI_LOOKUP_NO_TXT, ResolveReply, this));
        if (resolver)
            AwaitReplies();
        else
            Fail();
    }

    void AwaitReplies()
    {
        mStepIsOver = false;
        mLastReply = Microseconds();
        const int64_t deadline = mLastReply + kLongestStepMicroseconds;
        while (!mStepIsOver && Microseconds() < std::min(mLastReply + kQuietMicroseconds, deadline))
            if (DThread::StopRequested() || avahi_simple_poll_iterate(mPoll.get(), kPollMilliseconds) != 0)
                return;
    }

    static void BrowseReply(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol, AvahiBrowserEvent event,
                            const char* name, const char* type, const char* domain, AvahiLookupResultFlags,
                            void* context)
    {
        auto& search = *static_cast<DeviceSearch*>(context);
        if (event == AVAHI_BROWSER_FAILURE)
            search.Fail();
        if (event != AVAHI_BROWSER_NEW)
            return;
        search.mLastReply = Microseconds();
        if (IsRecorder(name))
            search.mDevice = {interface, name, type, domain, /*host=*/{}, /*port=*/0};
    }

    static void ResolveReply(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char*,
                             const char*, const char*, const char*, const AvahiAddress* address, uint16_t port,
                             AvahiStringList*, AvahiLookupResultFlags, void* context)
    {
        auto& search = *static_cast<DeviceSearch*>(context);
        if (event != AVAHI_RESOLVER_FOUND || !address)
            return search.Fail();
        char host[AVAHI_ADDRESS_STR_MAX] = {};
        avahi_address_snprint(host, sizeof host, address);
        search.mDevice.host = host;
        search.mDevice.port = port;
        search.mStepIsOver = true;
    }

    void Fail()
    {
        LogError(avahi_client_errno(mClient.get()));
        mStepIsOver = true;
    }

    static void LogError(int error) { DebugLog("DEVICE DISCOVERY: %s\n", avahi_strerror(error)); }

    const Owned<AvahiSimplePoll, avahi_simple_poll_free> mPoll{avahi_simple_poll_new()};
    Owned<AvahiClient, avahi_client_free> mClient;
    DMobileDevice mDevice;
    int64_t mLastReply = 0;
    bool mStepIsOver = false;
};

} // namespace

DMobileDevice BrowseForMobileDevice()
{
    return DeviceSearch().Run();
}

} // namespace marrowfen
