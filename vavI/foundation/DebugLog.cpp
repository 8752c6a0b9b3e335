#include "foundation/DebugLog.h"

#include <cstdio>

#include "foundation/DLock.h"
#include "foundation/DThread.h"

namespace marrowfen {
namespace {

struct Log {
    DLock lock{"debug log"};
    std::FILE* file = nullptr;
};

/// Never destroyed, so that destructors may log while the process exits.
Log& TheLog()
{
    static Log& log = *new Log;
    return log;
}

} // namespace

void DebugLogOpen(const std::string& path)
{
    DScopedLock guard(TheLog().lock);
    DebugLogClose();
    TheLog().file = std::fopen(path.c_str(), "we");
}

void DebugLogClose()
{
    Log& log = TheLog();
    DScopedLock guard(log.lock);
    if (log.file)
        std::fclose(log.file);
    log.file = nullptr;
}

void DebugLogList(std::string_view format, std::initializer_list<FormatArgument> arguments)
{
    Log& log = TheLog();
    DScopedLock guard(log.lock);
    if (!log.file)
        return;
    const std::string line = Format("%qi : ", Microseconds()) + FormatList(format, arguments);
    std::fwrite(line.data(), 1, line.size(), log.file);
    std::fflush(log.file);
}

} // namespace marrowfen
