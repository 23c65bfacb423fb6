#pragma once

#include "platform/system_log.h"

namespace tarnwick {

// syslog(3) at the notice level under the ident "Tarnwick". With TARNWICK_LOG_STDERR=1 in the
// environment the lines are echoed to standard error too, for running from a terminal.
class SyslogLog final : public SystemLog {
public:
    SyslogLog();
    void write(const QString& line) override;

private:
    bool echo_ = false;
};

}  // namespace tarnwick
