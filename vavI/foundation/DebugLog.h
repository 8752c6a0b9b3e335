#pragma once

#include <string>
#include <string_view>

#include "foundation/Format.h"

namespace marrowfen {

/// Starts the process's debug log in an emptied file. When the file cannot be opened the log stays closed.
void DebugLogOpen(const std::string& path);
void DebugLogClose();

void DebugLogList(std::string_view format, std::initializer_list<FormatArgument> arguments);

/// Writes a time stamp and the text (see Format), which brings its own line feed. Does nothing while no log is open.
/// Any thread may call it, but it writes to the disk: keep it out of steady playback.
template <class... Arguments>
void DebugLog(std::string_view format, const Arguments&... arguments)
{
    DebugLogList(format, {FormatArgument(arguments)...});
}

/// A trace point: takes what DebugLog takes and writes nothing. It is a place for a breakpoint.
template <class... Arguments>
void DebugTrace(std::string_view, const Arguments&...)
{
}

} // namespace marrowfen
