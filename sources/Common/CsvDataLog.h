#pragma once
// A measurement log kept on disk as comma-separated text in the sandbox's tmp folder
// ("<name>.csv"), grown one row at a time, and packed on request into a zip archive
// ("<name>.zip") holding that one file, for mailing. The instrument writes the header and the
// rows; numbers belong in the C locale (NumberFormat).
//
// A bounded log keeps the newest `maxRows` rows: the file is cut back to them (atomically) once a
// quarter more have come in, and before every archive, so neither the file nor an export grows
// for as long as the instrument runs. A row that cannot be written (a full disk) is dropped
// whole, never left half-written, and the instrument is told once (takeWriteFailureNotice);
// rows go in again as soon as there is room. A log whose start could not be written counts as
// failing the same way, and is started (its header written) with the first row that goes in.
// Rows never go through a link: anything in the log's place but a file of its own (a link, a
// FIFO, a folder; a link in place of tmp/ too) is set aside untouched and the log begins afresh
// with its header, logged. Copies of a log share its counts.
#include <cstddef>
#include <memory>
#include <string>

#include "Common/SaveFailures.h"
#include "platform/foundation/OwnFiles.h"

class CsvDataLog {
public:
    // "SeismometerData": the log "SeismometerData.csv", the archive "SeismometerData.zip".
    // `maxRows` 0: no bound.
    explicit CsvDataLog(std::string baseName, size_t maxRows = 0);

    std::string logFileName() const { return mBase + ".csv"; }
    std::string archiveFileName() const { return mBase + ".zip"; }
    std::string logPath() const;
    std::string archivePath() const;

    // Deletes the log and the archive (anything at their names that is not a file of the
    // program's own, a folder say, is kept aside: Files::remove) and writes a log holding only
    // `header` (atomically). False when the header could not be written: a failure told as a
    // row's is, and the header goes in with the first row that can be written.
    bool start(const std::string& header) const;
    // Appends to the log begun by start; one that is missing, or was set aside, begins afresh
    // with its header (a log never started takes no rows). A row that cannot be written is
    // dropped (false).
    bool append(const std::string& row) const;
    // The log into the archive, as its single entry named like the log (a bounded log cut to
    // its newest rows first). False when it cannot be made; *why then says why, for a person
    // ("No space left on device.").
    bool makeArchive(std::string* why = nullptr) const;

    size_t maxRows() const { return mMaxRows; }
    // The rows below the header: as counted since start, and as the file held at the last archive.
    size_t rowCount() const;
    // Rows dropped since start to keep the bound.
    size_t droppedRows() const;
    // True once when rows began failing to be written; again only after a row went in since.
    bool takeWriteFailureNotice() const;
    // Why the last row could not be written, for a person ("No space left on device.").
    std::string writeFailureReason() const;

    // The two leading fields of a row for a sample read at `date` (seconds since 1970, local
    // time): "yyyy:MM:dd,HH:mm:ss.SSS", under the header's "Date,Time".
    static std::string dateTimeFields(double date);

private:
    struct Counts {
        size_t rows = 0;
        size_t dropped = 0;
        size_t trimDelay = 0;
        std::string header;
        bool begun = false;    // start was called: rows are taken
        bool started = false;  // the header went in
        SaveFailure failure;
    };
    // Appends `rows` to the log, opened without following a link; a fresh log gets the header
    // first. False (errno) when it could not be written.
    bool write(const std::string& rows) const;
    // Cuts the file to the header and the newest `keep` rows.
    bool trimTo(size_t keep) const;
    std::string mBase;
    size_t mMaxRows = 0;
    std::shared_ptr<Counts> mCounts;
};

// An instrument's log "<base>.csv" and archive "<base>.zip" (zipped into "<base>.zip.part") in
// the registry of the program's own files, declared at namespace scope beside the log's name:
// a start removes what a killed write of them left in tmp/.
struct CsvDataLogFiles {
    explicit CsvDataLogFiles(const std::string& base)
        : log("tmp", base + ".csv"), archive("tmp", base + ".zip", OwnFiles::Kind::Archive) {}
    OwnFiles::File log, archive;
};

// Packs the file at `source` as the single entry `entryName` (deflated, no password, stamped
// with the file's modification time) into a new archive at `archive`, replacing any old one
// only once the new one is complete. False (and no archive left half-written) on failure.
// *why, when given, says why it failed, for a person ("No space left on device.").
bool zipSingleFile(const std::string& source, const std::string& entryName, const std::string& archive,
                   std::string* why = nullptr);
