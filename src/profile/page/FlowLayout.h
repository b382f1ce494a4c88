#pragma once

#include <QLayout>

#include <vector>

namespace profile {

/// A layout that places its items left to right at their size hints, top-aligned within a line,
/// and starts a new line when the next item no longer fits the width (see `flowLines`). Its height
/// follows its width. Items are never stretched, shrunk, truncated or wrapped. Main thread only.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(double spacingPoints, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    /// All items on one line.
    QSize sizeHint() const override;
    /// The largest item; the height at a given width comes from `heightForWidth`.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> visibleSizes(std::vector<QLayoutItem*>& visible) const;
    QSize withMargins(QSizeF size) const;

    double m_spacing;
    std::vector<QLayoutItem*> m_items;
};

} // namespace profile
