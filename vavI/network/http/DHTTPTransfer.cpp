/*
 * Runs a libcurl request on the thread of whoever reads, with no thread of its own. The
 * constructor sets up the request and waits for the first byte, so that Failed already knows of a
 * refused connection or an error status. Read and Length call FillTo, which drives the request
 * until enough bytes wait in the buffer, and Receive puts them there. The request advances only
 * inside these calls, but its time limit runs on between them.
 */
#include "network/http/DHTTPTransfer.h"

#include "foundation/DThread.h"
#include "foundation/StringUtilities.h"

#include <curl/curl.h>

namespace marrowfen {

namespace {

// The values for curl_easy_setopt are long because it is variadic and cannot convert an int.
constexpr long kConnectSeconds = 5;
constexpr long kStallSeconds = 10;
constexpr long kMostRedirects = 5;
constexpr int kPollMilliseconds = 100;

CURL* MakeRequest()
{
    return DHTTPTransfer::Start() ? curl_easy_init() : nullptr;
}

} // namespace

bool DHTTPTransfer::Start()
{
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return started;
}

DHTTPTransfer::DHTTPTransfer(const std::string& address, const HTTPLimits& limits)
    : mLargestBody(limits.largestBody), mRequest(MakeRequest()), mDriver(curl_multi_init())
{
    // Song and session names reach us with their spaces.
    curl_easy_setopt(mRequest, CURLOPT_URL, ReplaceAll(address, " ", "%20").c_str());
    curl_easy_setopt(mRequest, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(mRequest, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(mRequest, CURLOPT_MAXREDIRS, kMostRedirects);
    curl_easy_setopt(mRequest, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(mRequest, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(mRequest, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(mRequest, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(mRequest, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(mRequest, CURLOPT_TIMEOUT, long{limits.seconds});
    curl_easy_setopt(mRequest, CURLOPT_MAXFILESIZE_LARGE, curl_off_t{limits.largestBody});
    curl_easy_setopt(mRequest, CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(mRequest, CURLOPT_WRITEDATA, this);
    // A null request, left by a failed start, is refused here. With both flags set, FillTo does
    // nothing.
    mFinished = mFailed = curl_multi_add_handle(mDriver, mRequest) != CURLM_OK;
    FillTo(1);
}

DHTTPTransfer::~DHTTPTransfer()
{
    // The request must leave the multi handle before it is cleaned up.
    curl_multi_remove_handle(mDriver, mRequest);
    curl_easy_cleanup(mRequest);
    curl_multi_cleanup(mDriver);
}

int64_t DHTTPTransfer::Length()
{
    curl_off_t stated = -1;
    curl_easy_getinfo(mRequest, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &stated);
    if (stated >= 0)
        return stated;
    FillTo(SIZE_MAX);
    return mPosition + std::ssize(mUnread);
}

int64_t DHTTPTransfer::Read(void* destination, int64_t count)
{
    if (count <= 0)
        return 0;
    FillTo(count);
    const size_t copied = mUnread.copy(static_cast<char*>(destination), count);
    mUnread.erase(0, copied);
    mPosition += copied;
    return copied;
}

size_t DHTTPTransfer::Receive(char* bytes, size_t, size_t count, void* transfer)
{
    // With a limit of 65536 and 60000 bytes so far, 5536 more fit and 5537 do not. Returning less
    // than `count` makes curl end the request with an error.
    auto& self = *static_cast<DHTTPTransfer*>(transfer);
    // A server that states no length, or a false one, is stopped here.
    if (self.mPosition + std::ssize(self.mUnread) + static_cast<int64_t>(count) > self.mLargestBody)
        return 0;
    self.mUnread.append(bytes, count);
    return count;
}

void DHTTPTransfer::FillTo(size_t size)
{
    while (!mFinished && mUnread.size() < size) {
        int count = 0;
        if (DThread::StopRequested() || curl_multi_perform(mDriver, &count) != CURLM_OK) {
            mFinished = mFailed = true;
        } else if (const CURLMsg* outcome = curl_multi_info_read(mDriver, &count)) {
            mFinished = true;
            mFailed = outcome->data.result != CURLE_OK;
        } else if (mUnread.size() < size) {
            // Reached only if curl_multi_perform has not brought enough. The wait is short so that
            // a stop request is noticed soon.
            curl_multi_poll(mDriver, nullptr, 0, kPollMilliseconds, nullptr);
        }
    }
}

} // namespace marrowfen
