/*
 * Turns key presses into button clicks, window closing or quitting. A press is tried first as
 * Return on the watched widget, then as a close key and last as a quit key; the latter two count
 * only in windows marked through a dynamic property. A handled key is consumed by returning true,
 * others go on to the widget.
 */
#include "app/platform/window_keys.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace tarnwick {

namespace {

constexpr const char* kClosesProperty = "closesWithKeys";

bool isReturn(const QKeyEvent& key) {
    // The keypad's Enter carries KeypadModifier, so that bit is masked out; Shift+Return still
    // fails the test.
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The button that Return should press, when `widget` is one that does not answer it itself.
QAbstractButton* returnButton(QWidget* widget) {
    if (auto* push = qobject_cast<QPushButton*>(widget)) {
        return push->autoDefault() || push->isDefault() ? nullptr : push;
    }
    return qobject_cast<QToolButton*>(widget);
}

}  // namespace

WindowKeys::WindowKeys(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)) {}

void WindowKeys::closesWithKeys(QWidget* window) { window->setProperty(kClosesProperty, true); }

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Holding the key sends repeats, which must not click the button again.
    if (isReturn(key) && !key.isAutoRepeat()) {
        if (QAbstractButton* button = returnButton(widget);
            button && button->isEnabled() && button->isVisible()) {
            button->click();
            return true;
        }
    }
    QWidget* window = widget->window();
    if (!window || !window->property(kClosesProperty).toBool()) return false;
    // The platform decides which keys QKeySequence::Close stands for, so Ctrl+W is compared on its
    // own too.
    const bool closes = (key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier) ||
                        key.matches(QKeySequence::Close) ||
                        key.keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_W);
    if (closes) {
        window->close();
        return true;
    }
    if (key.matches(QKeySequence::Quit) ||
        key.keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Q)) {
        // The key is consumed even when no callback was given.
        if (quit_) quit_();
        return true;
    }
    return false;
}

}  // namespace tarnwick
