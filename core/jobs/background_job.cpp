/*
 * Derives a job's id, which keeps equal labels in different scopes apart, and its restart count.
 */
#include "jobs/background_job.h"

namespace tarnwick {

std::string BackgroundJob::id() const {
    return std::string(storedText(definition.scope)) + ":" + definition.label;
}

std::int64_t BackgroundJob::restarts() const {
    const std::int64_t runs = state.runs.value_or(1);
    return runs > 1 ? runs - 1 : 0;
}

}  // namespace tarnwick
