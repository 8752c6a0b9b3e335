/*
 * Reads and writes whole files as strings of bytes, and packs entries into a zip archive with
 * libzip. AddEntry only registers an entry; the bytes are compressed and written when WriteArchive
 * closes the archive, so the entries must stay alive and unchanged until then.
 */
#include "Files.h"

#include <zip.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace marrowfen::skin {
namespace {

void MakeFolderOf(const std::string& path)
{
    // A bare file name has no parent folder until it is made absolute.
    std::filesystem::create_directories(std::filesystem::absolute(path).parent_path());
}

// Zip files hold local time, so a fixed local date reads the same in every time zone.
std::time_t FixedDate()
{
    std::tm date{.tm_hour = 12, .tm_mday = 1, .tm_year = 100, .tm_isdst = -1};
    return std::mktime(&date);
}

bool AddEntry(zip_t* archive, const std::string& name, const std::string& bytes)
{
    static const std::time_t date = FixedDate();
    // The last 0 leaves the bytes in the caller's hands, so libzip neither copies nor frees them.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        // The archive owns a source only once it has been added, so a failed one is freed here.
        zip_source_free(source);
        return false;
    }
    // PNG data is already deflated, and a second pass would gain next to nothing.
    const int method = name.ends_with(".png") ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    return zip_set_file_compression(archive, index, method, 0) == 0 && zip_file_set_mtime(archive, index, date, 0) == 0;
}

} // namespace

std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    MakeFolderOf(path);
    std::ofstream file(path, std::ios::binary);
    // Flushing before the test brings out a full disk here, where it can still be reported, and
    // not in the destructor.
    if (!(file << bytes << std::flush))
        throw std::runtime_error("cannot write " + path);
}

void WriteArchive(const std::string& path, const Entries& entries)
{
    MakeFolderOf(path);
    // If anything below throws, the deleter drops the archive without writing it.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr),
                                                           zip_discard);
    if (!archive)
        throw std::runtime_error("cannot create " + path);
    for (const auto& [name, bytes] : entries)
        if (!AddEntry(archive.get(), name, bytes))
            throw std::runtime_error("cannot add " + name + " to " + path + ": " + zip_strerror(archive.get()));
    // A failed close leaves the archive allocated, so its error can still be read and the deleter
    // still has to run.
    if (zip_close(archive.get()) != 0)
        throw std::runtime_error("cannot write " + path + ": " + zip_strerror(archive.get()));
    // Closing has freed it.
    static_cast<void>(archive.release());
}

} // namespace marrowfen::skin
