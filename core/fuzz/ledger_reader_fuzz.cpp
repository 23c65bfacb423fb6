// Feeds arbitrary bytes to the ledger reader. A file that reads must write back to bytes that
// read as the same ledger, and the ledger's rules must run on whatever dates and amounts it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledger/ledger_file_format.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = decodeLedger(text);
    if (!decoded) {
        if (decoded.error.empty()) std::abort();
        return 0;
    }
    const StallLedger ledger = *decoded.value;
    const auto again = decodeLedger(encodeLedger(ledger));
    if (!again || *again.value != ledger) std::abort();

    StallLedger working = ledger;
    const WallTime now = fromSecondsSince2001(ledger.okSince.value_or(786'000'000));
    (void)working.summary(now, 7);
    working.recordAction(now, "Quit x", "menu", {1}, 1, {1, 1, 1, 1}, std::nullopt);
    working.ingest(StallLevel::ok, {1, 1, 1, std::nullopt}, now);
    working.ingest(StallLevel::critical, {0, 0, 100, 0}, now);
    working.markUnknown();
    (void)working.summary(now, 7);
    if (working.latestActions().size() > StallLedger::kLatestActions) std::abort();
    if (!decodeLedger(encodeLedger(working))) std::abort();
    return 0;
}
