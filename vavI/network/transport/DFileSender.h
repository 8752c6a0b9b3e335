#pragma once

#include "foundation/DMessage.h"
#include "foundation/DThread.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace marrowfen {

class DConnection;
class DStream;

/// Uploads files one after the other, on a thread of its own. Any thread may call it.
class DFileSender {
public:
    enum class State { Whole, Growing, Abandoned };

    struct Upload {
        std::string path;
        /// The message that announces the file.
        DMessagePtr header;
        State state;
    };

    /// `uploaded` runs on the sender's thread once the server has confirmed a file. An upload that fails, fails the
    /// connection. Close the connection before destroying the sender.
    DFileSender(DConnection& connection, std::function<void(const std::string& path)> uploaded);
    ~DFileSender();

    void Post(Upload upload);
    /// Ends the growing of a file.
    void Finish(const std::string& path, bool complete);
    /// Gives up all uploads but a whole file that is under way, and waits for that.
    void FinishCurrentOnly();

    bool IsSending() const;
    /// Whether every file that was posted has been confirmed.
    bool HasDeliveredAll() const;
    std::string CurrentPath() const;

private:
    void Run();
    bool SendFile(const Upload& upload);
    bool SendRest(DStream& file);
    State CurrentState() const;

    DConnection& mConnection;
    const std::function<void(const std::string&)> mUploaded;

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Upload> mQueue; // The first is under way.
    int mUndelivered = 0;
    bool mStopping = false;

    DThread mThread;
};

} // namespace marrowfen
