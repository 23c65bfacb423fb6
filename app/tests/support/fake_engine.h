#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tarnwick::test {

// Small engine stand-ins: shell scripts in a temporary folder, for TARNWICK_ENGINE.
class FakeEngines {
public:
    // A script that prints `document` on standard output and exits with `status`.
    QString printing(const QByteArray& document, int status = 0);
    // A script that prints the file named by the environment variable `variable` (so a test can
    // change what it prints between runs) and exits 0.
    QString printingFileNamedBy(const QByteArray& variable);
    // A script with this shell body.
    QString script(const QByteArray& body, bool executable = true);
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    int count_ = 0;
};

}  // namespace tarnwick::test
