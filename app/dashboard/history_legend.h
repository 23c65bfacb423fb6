#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "core/history/history_picture.h"

class QGridLayout;
class QPushButton;

namespace tarnwick {

// The history picture's legend: one entry per band (its colour, name and average size), pressed
// to highlight that group alone; then what the lines, the dots, the band under the axis and the
// markers stand for.
class HistoryLegend : public QWidget {
    Q_OBJECT
public:
    explicit HistoryLegend(QWidget* parent = nullptr);

    void setLayers(const std::vector<HistoryLayer>& layers);
    void setHighlighted(const std::string& key);
    // The entry of a band, by its key; nullptr when there is none.
    QPushButton* entry(const std::string& key) const;
    std::size_t entryCount() const { return entries_.size(); }

Q_SIGNALS:
    // An entry was pressed on (highlight that band alone) or off.
    void entryToggled(const QString& key, bool on);

private:
    struct Entry {
        std::string key;
        QPushButton* button = nullptr;
    };
    QGridLayout* grid_ = nullptr;
    std::vector<Entry> entries_;
    std::vector<HistoryLayer> shown_;
    std::string highlighted_;
};

// What the marks of the picture mean, drawn as they are drawn there.
class HistoryKey : public QWidget {
    Q_OBJECT
public:
    explicit HistoryKey(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tarnwick
