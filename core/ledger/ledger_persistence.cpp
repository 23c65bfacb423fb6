/*
 * Loads the ledger once in the constructor and writes it out again after changes. The recording
 * methods alter value_ in memory first and then save, which encodes the whole ledger and replaces
 * the file. canPersist_ is settled in the constructor and gates the writing: with it false,
 * recording still works but nothing reaches the disk. A failed write leaves value_ as it is, so
 * the next save tries again with everything recorded so far.
 */
#include "ledger/ledger_persistence.h"

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "common/atomic_file.h"
#include "ledger/ledger_file_format.h"

namespace tarnwick {

namespace {

constexpr std::string_view kLogCategory = "general";

}  // namespace

LedgerPersistence::LedgerPersistence(std::filesystem::path fileURL, SystemLog& log, WallTime now)
    : fileURL_(std::move(fileURL)), log_(&log) {
    if (fileURL_.empty()) {
        canPersist_ = false;
        return;
    }
    std::error_code ec;
    // symlink_status: a dangling link is still something that exists and must not be replaced.
    const auto status = std::filesystem::symlink_status(fileURL_, ec);
    // Nothing there (also when a folder on the way is missing or a plain file): a fresh ledger.
    if (status.type() == std::filesystem::file_type::not_found) return;

    std::string why;
    if (ec) {
        why = "cannot inspect " + fileURL_.string() + ": " + ec.message();
    } else if (auto decoded = load(now); !decoded) {
        why = decoded.error;
    } else {
        value_ = std::move(*decoded.value);
        return;
    }
    // From here on save() returns at once, which is what keeps the unreadable file as it is.
    canPersist_ = false;
    log_->write(kLogCategory,
                "[tarnwick] could not read stall ledger, preserving the existing file: " + why);
}

Decoded<StallLedger> LedgerPersistence::load(WallTime now) const {
    FileRead read = readRegularFile(fileURL_, kWholeReadBytes);
    if (read) return decodeLedger(*read.bytes);
    // Size is the one problem that streaming gets round; any other ends the load here.
    if (read.problem != FileReadProblem::tooLarge) {
        return Decoded<StallLedger>::failure(std::move(read.error));
    }
    // A ledger this large is mostly history its own rule drops: stream it in, keeping only what
    // the rule keeps, rather than holding the whole document in memory.
    const int fd = ::open(fileURL_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // O_NONBLOCK keeps the open above from waiting on a named pipe; fstat below then checks the
    // type of what was really opened.
    if (fd < 0) return Decoded<StallLedger>::failure("cannot read " + fileURL_.string());
    // The stream takes over fd, so fclose closes both. When fdopen fails there is no stream and
    // the deleter does not run, which is why fd is then closed by hand.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(::fdopen(fd, "rb"), &std::fclose);
    if (!in) {
        ::close(fd);
        return Decoded<StallLedger>::failure("cannot read " + fileURL_.string());
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) > kTrimmedReadBytes) {
        return Decoded<StallLedger>::failure(fileURL_.string() + " is larger than " +
                                             std::to_string(kTrimmedReadBytes >> 20) + " MiB");
    }
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    // What is dropped here is gone from the file too after the next successful save, as value_
    // then starts from the trimmed ledger.
    auto decoded = decodeRecentLedger(in.get(), secondsSince2001(now) - StallLedger::kKeepSeconds);
    if (decoded) {
        log_->write(kLogCategory, "[tarnwick] the stall ledger " + fileURL_.string() + " holds " +
                                      std::to_string(size >> 20) +
                                      " MiB; read only the last 90 days of it");
    }
    return decoded;
}

std::optional<std::filesystem::path> LedgerPersistence::defaultFileURL(
    const EnvironmentLookup& environment) {
    auto folder = applicationSupportFolder(environment);
    if (!folder) return std::nullopt;
    return *folder / "Tarn Wick" / "ledger.json";
}

void LedgerPersistence::ingest(std::string_view level, const LedgerReading& reading, WallTime now) {
    auto parsed = parseStoredStallLevel(level);
    if (!parsed) {
        markUnknown();
        return;
    }
    // The copy lets saveIfChanged compare, so a refresh that alters nothing causes no write.
    const StallLedger before = value_;
    value_.ingest(*parsed, reading, now);
    saveIfChanged(before);
}

void LedgerPersistence::recordAction(WallTime at, std::string label, std::string source,
                                     std::vector<std::int32_t> pids,
                                     std::int64_t estimatedReclaimMB, const LedgerReading& reading,
                                     std::optional<ActionCause> cause) {
    value_.recordAction(at, std::move(label), std::move(source), std::move(pids),
                        estimatedReclaimMB, reading, std::move(cause));
    save();
}

void LedgerPersistence::recordOomKills(std::vector<LedgerOomKill> kills, std::string_view level,
                                       const LedgerReading& reading, WallTime now) {
    if (kills.empty()) return;
    // A text that is no level counts as warn here, unlike in ingest, so that the kills are still
    // recorded.
    value_.recordOomKills(std::move(kills), parseStoredStallLevel(level).value_or(StallLevel::warn),
                          reading, now);
    save();
}

void LedgerPersistence::markUnknown() {
    // With no healthy run under way there is nothing to forget, so repeated failed refreshes do
    // not rewrite the file.
    if (!value_.okSince) return;
    value_.markUnknown();
    save();
}

void LedgerPersistence::saveIfChanged(const StallLedger& before) {
    if (value_ != before) save();
}

void LedgerPersistence::save() {
    if (!canPersist_) return;
    if (auto error = writeFileAtomically(fileURL_, encodeLedger(value_))) {
        log_->write(kLogCategory, "[tarnwick] could not save stall ledger: " + *error);
        // The log gets each failure, the callback just one. The exchange runs only when a callback
        // is set, so a failure before that does not use up the one notice.
        if (onSaveFailed && !std::exchange(saveFailureTold_, true)) onSaveFailed(*error);
    }
}

}  // namespace tarnwick
