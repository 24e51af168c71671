/*
 * Keeps the CSV log and its archive in tmp. start resets the counts and writes the header
 * atomically. append goes through write, which opens the file by path, puts the header in front of
 * rows written to an empty file, and tracks row counts, trimming once the bound plus a quarter is
 * passed. makeArchive makes sure the log exists, cuts it to the bound and packs it with
 * zipSingleFile. Every copy shares one Counts through the shared pointer, which is why const
 * methods can change the counts and failure state.
 */
#include "Common/CsvDataLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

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

bool CsvDataLog::takeWriteFailureNotice() const { return mCounts->failure.takeNotice(); }

std::string CsvDataLog::writeFailureReason() const { return SaveFailures::reason(mCounts->failure.error()); }

std::string CsvDataLog::logPath() const { return Files::appendingPathComponent(Paths::tmp(), logFileName()); }
std::string CsvDataLog::archivePath() const { return Files::appendingPathComponent(Paths::tmp(), archiveFileName()); }

bool CsvDataLog::start(const std::string& header) const {
    *mCounts = Counts{};
    // Kept so that write can put the header back in front of the rows whenever the file turns up
    // empty.
    mCounts->header = header;
    mCounts->begun = true;
    Files::remove(logPath());
    Files::remove(archivePath());
    if (Paths::tmp().empty() || !Files::writeAtomically(logPath(), header)) {
        // An empty tmp path is reported as ENOENT.
        const int err = Paths::tmp().empty() ? ENOENT : errno;
        TR_LOG("Data log: %s could not be started (%s); it starts with the first row that can be written",
               logPath().c_str(), SaveFailures::reason(err).c_str());
        mCounts->failure.failed(err);
        return false;
    }
    mCounts->started = true;
    return true;
}

bool CsvDataLog::write(const std::string& rows) const {
    if (Paths::tmp().empty()) {
        errno = ENOENT;
        return false;
    }
    const std::string path = logPath();
    std::vector<Files::Moved> aside;
    const int fd = Files::openLog(path, &aside, Paths::home());
    // Saved before the set-aside entries are logged, since logging may change errno.
    const int openError = errno;
    for (const Files::Moved& m : aside) TR_LOG("Data log: %s", Files::setAsideNotice(m, path).c_str());
    if (fd < 0) {
        errno = openError;
        return false;
    }
    struct stat st;
    // An empty file means the header has not gone in: after a failed start, or after the file was
    // removed or set aside. A failed fstat counts as not fresh.
    const bool fresh = ::fstat(fd, &st) == 0 && st.st_size == 0;
    // Header and rows go in one append, so the file never holds rows without a header.
    const bool written = Files::appendWhole(fd, fresh ? mCounts->header + rows : rows);
    // Saved before close, which may change errno.
    const int err = errno;
    ::close(fd);
    if (!written) {
        errno = err;
        return false;
    }
    // Rows counted before are now gone: with 500 counted, dropped grows by 500 and rows restarts
    // at 0. The rows just written are counted afterwards by append.
    if (fresh) {
        if (!mCounts->started)
            TR_LOG("Data log: %s is started now that it can be written", path.c_str());
        else if (aside.empty())
            TR_LOG("Data log: %s was gone; the log begins afresh", path.c_str());
        // What the file held before is not in it any more.
        mCounts->dropped += mCounts->rows;
        mCounts->rows = 0;
        mCounts->trimDelay = 0;
        mCounts->started = true;
    }
    return true;
}

bool CsvDataLog::append(const std::string& text) const {
    // A log never started has no header to begin with: its rows are not kept.
    if (!mCounts->begun) return false;
    if (!write(text)) {
        const int err = errno;
        // Logged only on the first failure of a run, not for every dropped row.
        if (!mCounts->failure.isFailing())
            TR_LOG("Data log: rows cannot be written to %s (%s); they are dropped until there is room", logPath().c_str(),
                   SaveFailures::reason(err).c_str());
        mCounts->failure.failed(err);
        return false;
    }
    if (mCounts->failure.isFailing()) TR_LOG("Data log: rows are written to %s again", logPath().c_str());
    mCounts->failure.succeeded();
    // Rows are counted by newline, so text without a trailing newline adds no row.
    for (char c : text)
        if (c == '\n') ++mCounts->rows;
    // With maxRows 1000 the cut comes at 1250 rows. If it fails there, trimDelay becomes 250 and
    // the next try comes at 1500.
    if (mMaxRows > 0 && mCounts->rows >= mMaxRows + mMaxRows / 4 + mCounts->trimDelay) {
        // A cut that cannot be written (no room for the copy) is tried again a quarter later.
        mCounts->trimDelay = trimTo(mMaxRows) ? 0 : mCounts->rows - mMaxRows;
    }
    return true;
}

bool CsvDataLog::trimTo(size_t keep) const {
    // The read is capped at kMaxLogFileBytes; an unreadable file leaves the counts unchanged.
    const std::optional<std::string> bytes = Files::read(logPath(), kMaxLogFileBytes);
    if (!bytes) return false;
    const std::string& b = *bytes;
    const size_t headerEnd = b.find('\n');
    // A file with no newline holds at most a header, so there is nothing to cut.
    if (headerEnd == std::string::npos) return true;
    size_t total = 0;
    for (size_t i = headerEnd + 1; i < b.size(); ++i)
        if (b[i] == '\n') ++total;
    // Brings the count back in line with the file.
    mCounts->rows = total;
    if (total <= keep) return true;
    size_t from = headerEnd + 1;
    // Skips the oldest rows: with total 1250 and keep 1000, it moves past 250 newlines. This never
    // runs out, because total counts exactly these newlines.
    for (size_t n = total - keep; n > 0; --n) from = b.find('\n', from) + 1;
    // Written atomically, so a failed cut leaves the old file whole.
    if (!Files::writeAtomically(logPath(), b.substr(0, headerEnd + 1) + b.substr(from))) {
        TR_LOG("Data log: %s could not be cut to its newest %zu rows", logPath().c_str(), keep);
        return false;
    }
    mCounts->dropped += total - keep;
    mCounts->rows = keep;
    return true;
}

bool CsvDataLog::makeArchive(std::string* why) const {
    if (mCounts->begun) {
        // A log not started yet begins now, and anything in its place is set aside first, so only
        // a log of its own is packed; one deleted after it began is not brought back for it.
        struct stat st;
        // lstat does not follow a link. Only a log whose header had gone in and which is now
        // missing is refused; one never started is begun by the empty write below.
        if (::lstat(logPath().c_str(), &st) != 0 && errno == ENOENT && mCounts->started) {
            if (why) *why = SaveFailures::reason(ENOENT);
            TR_LOG("Data log: %s is gone; nothing to export", logPath().c_str());
            return false;
        }
        // An empty write opens the log the way a row would, so a missing or empty log gets its
        // header.
        if (!write("")) {
            const int err = errno;
            if (why) *why = SaveFailures::reason(err);
            TR_LOG("Data log: %s cannot be written for the export (%s)", logPath().c_str(), SaveFailures::reason(err).c_str());
            return false;
        }
    }
    // Cut to the bound, and the rows counted as the file holds them (a log written whole counts too).
    if (Files::exists(logPath())) trimTo(mMaxRows > 0 ? mMaxRows : SIZE_MAX);
    return zipSingleFile(logPath(), logFileName(), archivePath(), why);
}

std::string CsvDataLog::dateTimeFields(double date) {
    return DateFormatter::format(date, "yyyy:MM:dd") + "," + DateFormatter::format(date, "HH:mm:ss.SSS");
}

// Reads the whole source, writes the archive under "<archive>.part", and renames it over the
// archive only after every zip step has succeeded.
bool zipSingleFile(const std::string& source, const std::string& entryName, const std::string& archive, std::string* why) {
    std::string refused;
    const std::optional<std::string> bytes = Files::read(source, kMaxLogFileBytes, &refused);
    if (!bytes) {
        TR_LOG("Data log: %s cannot be read for the archive (%s)", source.c_str(), refused.c_str());
        if (why) *why = SaveFailures::sentence(refused);
        return false;
    }
    zip_fileinfo info{};
    // A missing modification date becomes 0, which is the epoch in local time.
    const double modified = Files::modificationDate(source).value_or(0);
    const std::time_t t = static_cast<std::time_t>(std::floor(modified));
    std::tm local{};
    localtime_r(&t, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    // Kept zero-based as in struct tm; the year is stored in full.
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);

    const std::string part = archive + ".part";
    // Clears a leftover part from an earlier run that was cut off.
    Files::remove(part);
    // The errno of the first step that failed, for the person exporting.
    int error = 0;
    auto step = [&error](bool done) {
        // Only the first failing step's errno is kept; EIO is used when that step left errno at 0.
        if (!done && error == 0) error = errno != 0 ? errno : EIO;
        return done;
    };
    // Cleared so that a stale errno is not blamed for a zip step.
    errno = 0;
    ::zipFile zf = zipOpen64(part.c_str(), APPEND_STATUS_CREATE);
    if (!step(zf != nullptr)) {
        TR_LOG("Data log: the archive %s cannot be created (%s)", archive.c_str(), SaveFailures::reason(error).c_str());
        if (why) *why = SaveFailures::reason(error);
        return false;
    }
    bool ok = step(zipOpenNewFileInZip64(zf, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, 0) == ZIP_OK);
    // An empty source gives an entry with no data.
    if (ok && !bytes->empty())
        ok = step(zipWriteInFileInZip(zf, bytes->data(), static_cast<unsigned>(bytes->size())) == ZIP_OK);
    if (ok) ok = step(zipCloseFileInZip(zf) == ZIP_OK);
    // zipClose runs whenever the archive was opened, even after an earlier step failed.
    ok = step(zipClose(zf, nullptr) == ZIP_OK) && ok;
    // Only an archive of the program's own is replaced: anything else at its name is kept aside.
    if (ok && !Files::isRegularFile(archive)) Files::remove(archive);
    if (ok) ok = step(std::rename(part.c_str(), archive.c_str()) == 0);
    if (!ok) {
        TR_LOG("Data log: the archive %s could not be written (%s)", archive.c_str(), SaveFailures::reason(error).c_str());
        if (why) *why = SaveFailures::reason(error);
        // On any failure the part is removed, so no half-written archive remains.
        Files::remove(part);
    }
    return ok;
}
