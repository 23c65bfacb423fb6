#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <memory>

#include "app/platform/instance_channel.h"

namespace tarnwick {

// A lock file names the running copy (its pid); a local socket beside it carries the request to
// come forward. Both live in a folder only the user can enter (the XDG runtime folder), and the
// lock is released by the kernel's view of the process, so a crashed copy never blocks a start.
class LocalInstanceChannel final : public InstanceChannel {
    Q_OBJECT
public:
    explicit LocalInstanceChannel(QString folder, QObject* parent = nullptr);
    ~LocalInstanceChannel() override;

    std::vector<pid_t> runningCopies() override;
    bool activate(pid_t pid) override;

    // Creates `folder` with mode 0700 or finds it this user's own (a folder, not a link, owned
    // by this user; its mode is tightened to 0700 when it is looser): true when it may be used.
    static bool makePrivateFolder(const QString& folder);

private:
    void listen();

    QString folder_;
    QLockFile lock_;
    bool claimed_ = false;
    bool unguarded_ = false;  // the folder is not this user's alone: no lock, no listening
    pid_t holder_ = 0;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace tarnwick
