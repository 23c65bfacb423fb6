#pragma once

// The platform words table is shared with the engine, which links no part of the core; it lives in
// one header-only place that both include.
#include "pellmark/platform_words.h"
