#include "output/daemon_notification.h"

#include "common/text.h"

namespace tarnwick {

namespace {

constexpr const char* kSeparator = " \xC2\xB7 ";  // " · "

// The notifier scripts quote the texts with double quotes, so none may stand inside them.
std::string without_quotes(std::string text) {
    for (char& c : text) {
        if (c == '"') c = '\'';
    }
    return text;
}

std::string on_one_line(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            out += kSeparator;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

const char* notification_title(Level level) {
    switch (level) {
        case Level::Warn:
            return "\xE2\x9A\xA0\xEF\xB8\x8F Memory Warning";
        case Level::Critical:
            return "\xF0\x9F\x9A\xA8 Memory Critical";
        case Level::Ok:
            break;
    }
    return "tarnwick";
}

Notification notification_for(const Advice& advice) {
    std::string body = advice.headline;
    if (!advice.actions.empty()) {
        body += kSeparator + advice.actions.front().label;
    } else if (!advice.breakdown.empty()) {
        body += kSeparator + advice.breakdown.front();
    }
    // Lines of the headline are joined first; then nothing that came from a process can act as
    // a control character in the notification.
    return Notification{advice.level, without_quotes(notification_title(advice.level)),
                        printable(on_one_line(without_quotes(std::move(body))))};
}

Notification critical_notification(const std::string& title, const std::string& body) {
    return Notification{Level::Critical, printable(on_one_line(without_quotes(title))),
                        printable(on_one_line(without_quotes(body)))};
}

}  // namespace tarnwick
