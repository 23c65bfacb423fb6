/*
 * Gives Qt tests an application object to run under and a way to wait for results that arrive
 * through the event loop.
 */
#include "support/test_application.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "testing/eventually.h"

namespace tarnwick::test {

int runWithApplication(int argc, char** argv) {
    // Qt picks its platform while QApplication is constructed, so the variable must be set before
    // that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return testing::eventually(
        [&] {
            // Checked before any events are handled, so a condition that already holds returns at
            // once.
            if (done()) return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return false;
        },
        limit, std::chrono::milliseconds(2));
}

}  // namespace tarnwick::test
