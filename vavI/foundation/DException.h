#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace marrowfen {

/// The error type of the whole system. It notes by itself where it was made:
///     throw DException("File Open Failed.");
class DException : public std::exception {
public:
    /// The code of a failed platform or file call, and of every error without a code of its own.
    static constexpr int32_t kFailed = -1;

    DException(int32_t code, std::string message, std::string_view file = __builtin_FILE(),
               int32_t line = __builtin_LINE());
    explicit DException(std::string message, std::string_view file = __builtin_FILE(), int32_t line = __builtin_LINE());

    /// Inside a catch block: whatever was caught, as a DException.
    static DException FromCurrent(std::string_view file = __builtin_FILE(), int32_t line = __builtin_LINE());

    int32_t Code() const { return mCode; }
    const std::string& Message() const { return mMessage; }
    const std::string& File() const { return mFile; }
    int32_t Line() const { return mLine; }
    const char* what() const noexcept override { return mMessage.c_str(); }

    /// Writes the error to the debug log.
    static void Log(const DException& exception);

    /// Prints the error, with its code and where it was made, on the standard error stream and in the debug log, and
    /// hands its message alone to the reporter. Any thread may call it.
    static void Report(const DException& exception);

    /// Inside a catch block: logs and reports whatever was caught.
    static void ReportCurrent(std::string_view file = __builtin_FILE(), int32_t line = __builtin_LINE());

    /// Shows an error to the user. It is called on the thread that reports, so it must only post to the main thread.
    using Reporter = std::function<void(const std::string& title, const std::string& text)>;

    /// Installs the reporter, or removes it with nullptr. On return the previous one is no longer being called.
    static void SetReporter(Reporter reporter);

private:
    int32_t mCode;
    std::string mMessage;
    std::string mFile;
    int32_t mLine;
};

} // namespace marrowfen
