#pragma once

#include <QWidget>

namespace tarnwick {

// The background page until the job list takes its place.
class BackgroundPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundPlaceholder(QWidget* parent = nullptr);
};

}  // namespace tarnwick
