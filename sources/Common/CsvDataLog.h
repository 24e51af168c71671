#pragma once
// A measurement log kept on disk as comma-separated text in the sandbox's tmp folder
// ("<name>.csv"), grown one row at a time, and packed on request into a zip archive
// ("<name>.zip") holding that one file, for mailing. The instrument writes the header and the
// rows; numbers belong in the C locale (NumberFormat).
#include <string>

class CsvDataLog {
public:
    // "SeismometerData": the log "SeismometerData.csv", the archive "SeismometerData.zip".
    explicit CsvDataLog(std::string baseName);

    std::string logFileName() const { return mBase + ".csv"; }
    std::string archiveFileName() const { return mBase + ".zip"; }
    std::string logPath() const;
    std::string archivePath() const;

    // Deletes the log and the archive and writes a log holding only `header` (atomically).
    // False when the header could not be written.
    bool start(const std::string& header) const;
    // Appends to an existing log; a missing log drops the row (false), so a deleted log never
    // comes back without its header.
    bool append(const std::string& row) const;
    // The log into the archive, as its single entry named like the log.
    bool makeArchive() const;

    // The two leading fields of a row for a sample read at `date` (seconds since 1970, local
    // time): "yyyy:MM:dd,HH:mm:ss.SSS", under the header's "Date,Time".
    static std::string dateTimeFields(double date);

private:
    std::string mBase;
};

// Packs the file at `source` as the single entry `entryName` (deflated, no password, stamped
// with the file's modification time) into a new archive at `archive`, replacing any old one
// only once the new one is complete. False (and no archive left half-written) on failure.
bool zipSingleFile(const std::string& source, const std::string& entryName, const std::string& archive);
