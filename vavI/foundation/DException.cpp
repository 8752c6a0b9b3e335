/*
 * Turns whatever was thrown into a DException with a code, message and source position, and passes
 * it to the debug log, the standard error stream and one replaceable reporter. ReportCurrent runs
 * the whole chain of FromCurrent, Log and Report.
 */
#include "foundation/DException.h"

#include <cstdio>

#include "foundation/DLock.h"
#include "foundation/DebugLog.h"

namespace marrowfen {
namespace {

constexpr char kErrorTitle[] = "Fretgrove Error";

struct ReporterSlot {
    DLock lock{"error reporter"};
    DException::Reporter reporter;
};

// Never destroyed, so an error reported while statics are being torn down still finds its lock.
ReporterSlot& TheReporter()
{
    static ReporterSlot& slot = *new ReporterSlot;
    return slot;
}

/// Users see the file name, and where the program was built is nothing to them.
std::string_view WithinSourceTree(std::string_view file)
{
    // The last match counts: "/a/vavI/b/vavI/c.cpp" gives "vavI/c.cpp", and a path without a match
    // stays whole.
    const size_t root = file.rfind("vavI/");
    return root == file.npos ? file : file.substr(root);
}

} // namespace

DException::DException(int32_t code, std::string message, std::string_view file, int32_t line)
    : mCode(code), mMessage(std::move(message)), mFile(WithinSourceTree(file)), mLine(line)
{
}

DException::DException(std::string message, std::string_view file, int32_t line)
    : DException(kFailed, std::move(message), file, line)
{
}

DException DException::FromCurrent(std::string_view file, int32_t line)
{
    try {
        // Rethrows to sort the exception by type; with none being handled, this would end the
        // program. A DException keeps its own code and position, while others get kFailed and the
        // caller's position.
        throw;
    } catch (const DException& exception) {
        return exception;
    } catch (const std::exception& exception) {
        return DException(exception.what(), file, line);
    } catch (...) {
        return DException("Unknown error", file, line);
    }
}

void DException::Log(const DException& exception)
{
    DebugLog("DException caught: %s, %s, %ld\n", exception.mMessage, exception.mFile, exception.mLine);
}

void DException::ReportCurrent(std::string_view file, int32_t line)
{
    const DException exception = FromCurrent(file, line);
    Log(exception);
    Report(exception);
}

void DException::Report(const DException& exception)
{
    const std::string text =
        Format("%s\nCode %ld at %s:%ld", exception.mMessage, exception.mCode, exception.mFile, exception.mLine);
    std::fprintf(stderr, "%s\n", text.c_str());
    DebugLog("DException reported: %s, code %ld at %s:%ld\n", exception.mMessage, exception.mCode, exception.mFile,
             exception.mLine);

    // The source position helps whoever reads the log, and only puzzles the musician.
    ReporterSlot& slot = TheReporter();
    // Held during the call, so SetReporter cannot return while another thread is still inside the
    // old reporter.
    DScopedLock guard(slot.lock);
    if (slot.reporter)
        slot.reporter(kErrorTitle, exception.mMessage);
}

void DException::SetReporter(Reporter reporter)
{
    ReporterSlot& slot = TheReporter();
    DScopedLock guard(slot.lock);
    slot.reporter = std::move(reporter);
}

} // namespace marrowfen
