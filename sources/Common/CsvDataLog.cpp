#include "Common/CsvDataLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>

#include <minizip/zip.h>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace {
// What a log file may hold when it is read back whole (a bounded log stays far below).
constexpr size_t kMaxLogFileBytes = size_t(512) << 20;
}  // namespace

CsvDataLog::CsvDataLog(std::string baseName, size_t maxRows)
    : mBase(std::move(baseName)), mMaxRows(maxRows), mCounts(std::make_shared<Counts>()) {}

size_t CsvDataLog::rowCount() const { return mCounts->rows; }
size_t CsvDataLog::droppedRows() const { return mCounts->dropped; }

bool CsvDataLog::takeWriteFailureNotice() const {
    if (!mCounts->failing || mCounts->told) return false;
    mCounts->told = true;
    return true;
}

std::string CsvDataLog::logPath() const { return Files::appendingPathComponent(Paths::tmp(), logFileName()); }
std::string CsvDataLog::archivePath() const { return Files::appendingPathComponent(Paths::tmp(), archiveFileName()); }

bool CsvDataLog::start(const std::string& header) const {
    *mCounts = Counts{};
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
    if (!Files::exists(logPath())) return false;
    if (!Files::appendToExisting(logPath(), text)) {
        if (!mCounts->failing) TR_LOG("Data log: rows cannot be written to %s; they are dropped until there is room", logPath().c_str());
        mCounts->failing = true;
        return false;
    }
    if (mCounts->failing) TR_LOG("Data log: rows are written to %s again", logPath().c_str());
    mCounts->failing = false;
    mCounts->told = false;
    for (char c : text)
        if (c == '\n') ++mCounts->rows;
    if (mMaxRows > 0 && mCounts->rows >= mMaxRows + mMaxRows / 4 + mCounts->trimDelay) {
        // A cut that cannot be written (no room for the copy) is tried again a quarter later.
        mCounts->trimDelay = trimTo(mMaxRows) ? 0 : mCounts->rows - mMaxRows;
    }
    return true;
}

bool CsvDataLog::trimTo(size_t keep) const {
    const std::optional<std::string> bytes = Files::read(logPath(), kMaxLogFileBytes);
    if (!bytes) return false;
    const std::string& b = *bytes;
    const size_t headerEnd = b.find('\n');
    if (headerEnd == std::string::npos) return true;
    size_t total = 0;
    for (size_t i = headerEnd + 1; i < b.size(); ++i)
        if (b[i] == '\n') ++total;
    mCounts->rows = total;
    if (total <= keep) return true;
    size_t from = headerEnd + 1;
    for (size_t n = total - keep; n > 0; --n) from = b.find('\n', from) + 1;
    if (!Files::writeAtomically(logPath(), b.substr(0, headerEnd + 1) + b.substr(from))) {
        TR_LOG("Data log: %s could not be cut to its newest %zu rows", logPath().c_str(), keep);
        return false;
    }
    mCounts->dropped += total - keep;
    mCounts->rows = keep;
    return true;
}

bool CsvDataLog::makeArchive() const {
    // Cut to the bound, and the rows counted as the file holds them (a log written whole counts too).
    if (Files::exists(logPath())) trimTo(mMaxRows > 0 ? mMaxRows : SIZE_MAX);
    return zipSingleFile(logPath(), logFileName(), archivePath());
}

std::string CsvDataLog::dateTimeFields(double date) {
    return DateFormatter::format(date, "yyyy:MM:dd") + "," + DateFormatter::format(date, "HH:mm:ss.SSS");
}

bool zipSingleFile(const std::string& source, const std::string& entryName, const std::string& archive) {
    const std::optional<std::string> bytes = Files::read(source, kMaxLogFileBytes);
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
    // Only an archive of the program's own is replaced: anything else at its name is kept aside.
    if (ok && !Files::isRegularFile(archive)) Files::remove(archive);
    if (ok) ok = std::rename(part.c_str(), archive.c_str()) == 0;
    if (!ok) {
        TR_LOG("Data log: the archive %s could not be written", archive.c_str());
        Files::remove(part);
    }
    return ok;
}
