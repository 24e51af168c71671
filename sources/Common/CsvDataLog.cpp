#include "Common/CsvDataLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

#include <minizip/zip.h>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

CsvDataLog::CsvDataLog(std::string baseName) : mBase(std::move(baseName)) {}

std::string CsvDataLog::logPath() const { return Files::appendingPathComponent(Paths::tmp(), logFileName()); }
std::string CsvDataLog::archivePath() const { return Files::appendingPathComponent(Paths::tmp(), archiveFileName()); }

bool CsvDataLog::start(const std::string& header) const {
    Files::remove(logPath());
    Files::remove(archivePath());
    if (Paths::tmp().empty() || !Files::writeAtomically(logPath(), header)) {
        TR_LOG("Data log: %s could not be started", logPath().c_str());
        return false;
    }
    return true;
}

bool CsvDataLog::append(const std::string& text) const {
    // Only an existing log takes rows: a deleted one is not brought back half-headed.
    const int fd = ::open(logPath().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return (::close(fd) == 0) && ok;
}

bool CsvDataLog::makeArchive() const { return zipSingleFile(logPath(), logFileName(), archivePath()); }

std::string CsvDataLog::dateTimeFields(double date) {
    return DateFormatter::format(date, "yyyy:MM:dd") + "," + DateFormatter::format(date, "HH:mm:ss.SSS");
}

bool zipSingleFile(const std::string& source, const std::string& entryName, const std::string& archive) {
    const std::optional<std::string> bytes = Files::read(source);
    if (!bytes) {
        TR_LOG("Data log: %s cannot be read for the archive", source.c_str());
        return false;
    }
    zip_fileinfo info{};
    const double modified = Files::modificationDate(source).value_or(0);
    const std::time_t t = static_cast<std::time_t>(std::floor(modified));
    std::tm local{};
    localtime_r(&t, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);

    const std::string part = archive + ".part";
    Files::remove(part);
    ::zipFile zf = zipOpen64(part.c_str(), APPEND_STATUS_CREATE);
    if (!zf) {
        TR_LOG("Data log: the archive %s cannot be created", archive.c_str());
        return false;
    }
    bool ok = zipOpenNewFileInZip64(zf, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
    if (ok && !bytes->empty())
        ok = zipWriteInFileInZip(zf, bytes->data(), static_cast<unsigned>(bytes->size())) == ZIP_OK;
    if (ok) ok = zipCloseFileInZip(zf) == ZIP_OK;
    ok = (zipClose(zf, nullptr) == ZIP_OK) && ok;
    if (ok) ok = std::rename(part.c_str(), archive.c_str()) == 0;
    if (!ok) {
        TR_LOG("Data log: the archive %s could not be written", archive.c_str());
        Files::remove(part);
    }
    return ok;
}
