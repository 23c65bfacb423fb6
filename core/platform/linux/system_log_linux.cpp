#include <syslog.h>

#include <string>

#include "platform/system_log.h"

namespace tarnwick {
namespace {

// syslog(3) without openlog: the program's name is the ident, and the application keeps the
// freedom to open the log its own way.
class Syslog final : public SystemLog {
public:
    void write(std::string_view category, std::string_view line) override {
        const std::string text = systemLogText(category, line);
        ::syslog(LOG_USER | LOG_NOTICE, "%s", text.c_str());
    }
};

}  // namespace

std::unique_ptr<SystemLog> makeSystemLog() { return std::make_unique<Syslog>(); }

}  // namespace tarnwick
