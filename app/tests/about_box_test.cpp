#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>

#include "app/app_delegate.h"
#include "app/tray/status_item.h"
#include "support/app_harness.h"
#include "support/test_application.h"

namespace tarnwick {
namespace {

QMessageBox* aboutBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible() && box->windowTitle() == QStringLiteral("About Pellmark"))
            return box;
    }
    return nullptr;
}

TEST(AboutBox, IsWideEnoughForItsTitleAndTheTitleBarsButtons) {
    test::AppHarness h;
    ASSERT_TRUE(h.startAndWait());
    // Opened as a person opens it: from the menu.
    QAction* about = nullptr;
    for (QAction* a : h.app().statusItem()->menu()->actions()) {
        if (a->text() == QStringLiteral("About Pellmark")) about = a;
    }
    ASSERT_NE(about, nullptr);
    about->trigger();
    QMessageBox* box = aboutBox();
    ASSERT_NE(box, nullptr);
    QCoreApplication::processEvents();
    // Its own text ("Pellmark", the version) is narrower than its title: a box as narrow as its
    // text leaves the window manager room for "A…rk" only. Title bars draw their title in a
    // font up to a fifth larger than the window's, beside three buttons of about 30 pixels.
    QFont titleFont = box->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleFont.setBold(true);
    const int title = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle());
    EXPECT_GE(box->width(), title + 3 * 30) << "title " << title << " px";
    EXPECT_GE(box->frameGeometry().width(), box->width());
    box->close();
}

}  // namespace
}  // namespace tarnwick
