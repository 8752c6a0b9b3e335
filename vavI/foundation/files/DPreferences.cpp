/*
 * Keeps the user's settings in a text file and hands them to the program as messages. Reading goes
 * through LoadStore into a map of strings, from which PutItem makes typed items. Writing loads the
 * file again, lays the message's items over it and saves the whole map, so keys outside the
 * message survive. A mutex keeps this process's threads apart, and a lock on the folder keeps
 * processes apart.
 */
#include "foundation/files/DPreferences.h"

#include "foundation/ScopeGuard.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"

#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// A line of the store is a key, a kind and a value, with tabs between them. Meta text would not do: it rounds floats
// and changes quotes, and a folder's name must come back exactly.

namespace marrowfen {

namespace {

// These words stand in the stored files. PutItem skips a kind it does not know, so renaming one
// would hide the settings saved under it.
constexpr char kKindText[] = "text";
constexpr char kKindReal[] = "real";
constexpr char kKindInteger[] = "integer";

// The percent sign must be escaped first and restored last. A literal "%09" is stored as "%2509"
// and comes back whole; restoring the percent sign first would leave "%09", which would then turn
// into a tab.
constexpr std::pair<const char*, const char*> kEscapes[] = {{"%", "%25"}, {"\t", "%09"}, {"\n", "%0A"}, {"\r", "%0D"}};

struct StoredValue {
    std::string kind;
    std::string text;
};
using Store = std::map<std::string, StoredValue>;

std::atomic<DPreferences*> sInstance = nullptr;

std::string Escape(std::string text)
{
    for (const auto& [plain, escaped] : kEscapes)
        text = ReplaceAll(text, plain, escaped);
    return text;
}

std::string Unescape(std::string text)
{
    for (auto escape = std::rbegin(kEscapes); escape != std::rend(kEscapes); ++escape)
        text = ReplaceAll(text, escape->second, escape->first);
    return text;
}

Store LoadStore(const std::string& path)
{
    Store store;
    if (DPath::Exists(path))
        for (const std::string& line : Tokenize(ReadTextFileString(path), '\n'))
            if (const DStringList fields = Split(line, '\t'); fields.size() == 3)
                store[Unescape(fields[0])] = {fields[1], Unescape(fields[2])};
    return store;
}

void SaveStore(const std::string& path, const Store& store)
{
    std::string text;
    for (const auto& [key, value] : store) {
        // A zero byte would end the file's text, and take every later setting with it.
        text += Escape(key.c_str()) + '\t' + value.kind + '\t' + Escape(value.text.c_str()) + '\n';
    }
    WriteTextFileSafely(path, text);
}

std::string ExactText(double value)
{
    char text[32];
    return {text, std::to_chars(std::begin(text), std::end(text), value).ptr};
}

void RequireExact(bool exact)
{
    if (!exact)
        throw DException("There was some truncation in the preferences file.");
}

/// Nothing for a text that is no number.
template <class Number>
std::optional<Number> ParseNumber(const std::string& text)
{
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Checked before the return, so that a number too large for its type throws instead of passing
    // for text that is no number, such as "12x", which is skipped.
    RequireExact(error != std::errc::result_out_of_range);
    return error == std::errc() && end == text.data() + text.size() ? std::optional(number) : std::nullopt;
}

void PutItem(DMessage& settings, const std::string& key, const StoredValue& value)
{
    if (value.kind == kKindText) {
        settings.SetString(key, value.text);
    } else if (value.kind == kKindInteger) {
        if (const auto integer = ParseNumber<int64_t>(value.text))
            settings.SetInt64(key, *integer);
    } else if (value.kind == kKindReal) {
        if (const auto real = ParseNumber<double>(value.text)) {
            // A float that ExactText wrote passes: 0.1f is stored as 0.10000000149011612, its
            // exact value as a double. A plain "0.1" lies between two floats and throws. NaN needs
            // its own test because it equals nothing, itself included.
            RequireExact(std::isnan(*real) || static_cast<float>(*real) == *real);
            settings.SetFloat(key, static_cast<float>(*real));
        }
    }
}

} // namespace

int PreferencesStartup()
{
    return 0;
}

int GetInstanceNumber()
{
    return 1;
}

void DPreferences::Create(const std::string& maker, const std::string& product)
{
    // The new instance is in place before the old one is deleted, so Instance does not turn null
    // in between. Pointers from earlier calls end here.
    delete sInstance.exchange(new DPreferences(DPath::PreferencesFolder() + maker + '/' + product + ".conf"));
}

void DPreferences::Destroy()
{
    delete sInstance.exchange(nullptr);
}

DPreferences* DPreferences::Instance()
{
    return sInstance;
}

DPreferences::DPreferences(std::string path)
    : DNode("preferences"), mPath(std::move(path)), mUserSettings(MakeMessage(kMsgReadState))
{
}

DMessagePtr DPreferences::GetUserSettings()
{
    const std::lock_guard lock(mMutex);
    mUserSettings = MakeMessage(kMsgReadState);
    ReadSettings(*mUserSettings);
    return mUserSettings;
}

void DPreferences::SetUserSettings(const DMessagePtr& settings)
{
    const std::lock_guard lock(mMutex);
    mUserSettings = settings;
    try {
        WriteSettings(*settings);
    } catch (const DException& error) {
        DException::Log(error);
    }
}

void DPreferences::ReadSettings(DMessage& settings) const
{
    Store store;
    try {
        store = LoadStore(mPath);
    } catch (const DException& error) {
        DException::Log(error);
    }
    // This stands outside the try: an unreadable file only leaves the message empty, while an
    // inexact number throws through to the caller of GetUserSettings.
    for (const auto& [key, value] : store)
        PutItem(settings, key, value);
}

void DPreferences::WriteSettings(const DMessage& settings) const
{
    // Another running instance must not write between our reading and our writing.
    DPath::CreateFolder(FolderOf(mPath));
    // The lock is on the folder because the file need not exist yet. Closing the descriptor
    // releases it, also when something below throws.
    const int folder = open(FolderOf(mPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (folder < 0)
        throw DException("Specified directory does not exist.");
    const ScopeGuard unlock([folder] { close(folder); });
    flock(folder, LOCK_EX);

    // If loading throws, SaveStore is not reached, so a file that could not be read is not
    // replaced by the new items alone.
    Store store = LoadStore(mPath);
    for (const auto& [key, item] : settings.Items()) {
        if (item->Tag() == ItemTag::Float)
            store[key] = {kKindReal, ExactText(*item->As<float>())};
        else if (item->Tag() == ItemTag::String)
            store[key] = {kKindText, *item->As<std::string>()};
        else if (item->Tag() == ItemTag::Int64)
            store[key] = {kKindInteger, Int64ToString(*item->As<int64_t>())};
    }
    SaveStore(mPath, store);
}

} // namespace marrowfen
