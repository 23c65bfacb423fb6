#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/history/history_picture.h"

namespace tarnwick {

// The history's picture: a stacked area per consumer group over time (coloured as on the memory
// bar, everything else grey, the compressor hatched), RAM total as a line with the swap in use
// dotted above it, a band under the time axis coloured by level, and markers for stalls, actions,
// leak warnings and out-of-memory kills. Each series is cut down to the plot's pixel width, so
// every range draws in about the same time. The pointer, or the arrow keys while the plot has the
// focus, move a cursor over the stored rows; a click on a group's area highlights that group.
class HistoryPlot : public QWidget {
    Q_OBJECT
public:
    // The groups drawn by themselves; the others join everything else.
    static constexpr std::size_t kDrawnGroups = 12;
    static constexpr double kDimmedOpacity = 0.18;

    explicit HistoryPlot(QWidget* parent = nullptr);

    // The stretch from..to of `range`.
    void setRange(std::shared_ptr<const HistoryRange> range, HistorySeconds from,
                  HistorySeconds to);
    // Lets go of the stretch without drawing anything new, until the next setRange (which keeps
    // the cursor on its moment).
    void releaseRange();
    // The group (by key) drawn at full strength while the others fade; empty for none.
    void setHighlighted(const std::string& key);
    const std::string& highlighted() const { return highlighted_; }

    const HistoryPicture& picture() const { return picture_; }
    const HistoryRange* range() const { return range_.get(); }
    // The stored row under the cursor, as an index into range()->points.
    std::optional<std::size_t> cursor() const { return cursor_; }
    void setCursor(std::optional<std::size_t> index);

    // The rectangle the areas are drawn in.
    QRectF plotArea() const;
    // The layer drawn at a point of the plot, as its key; empty for none.
    std::string layerAt(QPointF point) const;

    QSize sizeHint() const override { return {800, 360}; }
    QSize minimumSizeHint() const override { return {320, 200}; }

Q_SIGNALS:
    void cursorMoved();
    void layerClicked(const QString& key);
    // The picture was rebuilt (new data or a new width).
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuild();
    // The bands of the groups and the swap's dots, pixel by pixel: the picture holds one slice
    // per pixel column, and filling a few thousand-sided polygons costs tens of milliseconds.
    void renderBands();
    double xOf(double t) const;
    double yOf(double mb) const;
    double timeAt(double x) const;
    // The event marked near a point, for its help text.
    const HistoryEvent* eventAt(QPointF point) const;

    std::shared_ptr<const HistoryRange> range_;
    HistorySeconds from_ = 0, to_ = 1;
    HistoryPicture picture_;
    double scaleMB_ = 1024;
    std::string highlighted_;
    std::optional<std::size_t> cursor_;
    std::optional<HistorySeconds> cursorAt_;  // the cursor's moment, kept across new stretches
    QImage bands_;  // drawn when the picture, the highlight or the size changes
};

// The size axis's top and step in MB: a whole number of gigabytes from the series {1, 2, 4, 8,
// …}, so that the highest value fits under at most six lines.
std::pair<double, double> historyScale(double highestMB);

}  // namespace tarnwick
