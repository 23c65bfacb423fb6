#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace tarnwick {

class WrappingLabel;

// Shown instead of the memory page while the engine fails: why, and "Try again".
class ErrorPage : public QWidget {
    Q_OBJECT
public:
    explicit ErrorPage(QWidget* parent = nullptr);
    // The engine answered with a failure (or not at all): "The engine is not responding".
    void setError(const QString& text);
    // The engine was not found: says so and lists where it was looked for.
    void setEngineMissing(const QStringList& searched);
    QString title() const;
    QString error() const;

Q_SIGNALS:
    // "Try again".
    void retryRequested();

private:
    QLabel* title_ = nullptr;
    WrappingLabel* text_ = nullptr;
};

// Shown while the first snapshot is on its way: a small busy indicator.
class LoadingPage : public QWidget {
    Q_OBJECT
public:
    explicit LoadingPage(QWidget* parent = nullptr);
};

}  // namespace tarnwick
