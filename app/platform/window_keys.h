#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace tarnwick {

// The keyboard conventions of desktop windows, for the whole application (an event filter on the
// application object):
// - Return and Enter press the focused push or tool button, as Space does; push buttons that
//   answer Return themselves (a dialog's default buttons) are left to do so.
// - Esc and Ctrl+W close a window marked with closesWithKeys; Ctrl+Q on such a window quits, as
//   the menu's "Quit Pellmark" item says.
class WindowKeys final : public QObject {
    Q_OBJECT
public:
    explicit WindowKeys(std::function<void()> quit, QObject* parent = nullptr);

    // Marks a top-level window that Esc and Ctrl+W close and where Ctrl+Q quits.
    static void closesWithKeys(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> quit_;
};

}  // namespace tarnwick
