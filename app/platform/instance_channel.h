#pragma once

#include <sys/types.h>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tarnwick {

// Finds out whether another copy of the application runs for this user, and lets that copy be
// asked to come forward. The running copy hears such requests as `activationRequested`.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~InstanceChannel() override = default;

    // The pids of running copies of the application, this one included once it has claimed its
    // place (an empty list when nothing could be found out).
    virtual std::vector<pid_t> runningCopies() = 0;
    // Asks the copy with `pid` to bring its window forward; false when it could not be reached.
    virtual bool activate(pid_t pid) = 0;

Q_SIGNALS:
    // Another start of the application asked this copy to come forward.
    void activationRequested();
};

// The channel of this platform, for the current user.
std::unique_ptr<InstanceChannel> makePlatformInstanceChannel(QObject* parent = nullptr);

}  // namespace tarnwick
