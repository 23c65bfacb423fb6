#pragma once

// The ledger file: one compact JSON object. Dates are seconds since 2001-01-01 UTC, UUIDs
// upper-case 8-4-4-4-12, levels "Ok"/"Warn"/"Critical", absent optionals left out. Other
// versions of the product read and write the same file.

#include <cstdio>
#include <string>
#include <string_view>

#include "ledger/stall_ledger.h"
#include "snapshot/decoded.h"

namespace tarnwick {

std::string encodeLedger(const StallLedger& ledger);

// Strict: a missing required key, a value of the wrong type, a level other than the three exact
// words, a UUID not in 8-4-4-4-12 form, a fractional estimate or a pid outside 32 bits rejects
// the whole file. A file without top-level "actions" (the older layout) gets them rebuilt from the
// open incident's actions followed by each stored incident's, in file order.
Decoded<StallLedger> decodeLedger(std::string_view text);

// Reads a ledger file too large to hold whole in memory as it streams in, dropping the closed
// incidents and the actions that the ledger's own rule drops anyway (those older than
// `keepFrom`, as StallLedger::ingest prunes) before they take up memory; the rest is read as
// strictly as by decodeLedger. Memory then grows with what is kept, not with the file.
Decoded<StallLedger> decodeRecentLedger(std::FILE* in, SecondsSince2001 keepFrom);

}  // namespace tarnwick
