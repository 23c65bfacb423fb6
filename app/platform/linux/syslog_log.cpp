#include "platform/linux/syslog_log.h"

#include <syslog.h>

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

namespace tarnwick {

SyslogLog::SyslogLog() {
    const char* echo = std::getenv("TARNWICK_LOG_STDERR");
    echo_ = echo != nullptr && echo[0] == '1';
    // openlog keeps a pointer to the ident, so it must be a string with static storage.
    ::openlog("Tarnwick", LOG_PID, LOG_USER);
}

void SyslogLog::write(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    ::syslog(LOG_NOTICE, "%s", bytes.constData());
    if (echo_) std::fprintf(stderr, "%s\n", bytes.constData());
}

}  // namespace tarnwick
