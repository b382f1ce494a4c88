#pragma once

#include "controls/ChoiceRows.h"
#include "library/LibraryTypes.h"

#include <QString>

#include <cstddef>

namespace controls {
class FillingHeart;
}

namespace app {

/// One sidebar row: an 18 pt glyph, the title (13 pt, shortened in the middle, medium while
/// selected) and the count (11 pt, tabular digits). On the accent highlight glyph and text turn
/// to the fixed ink, except the "heart" glyph: a heart that fills, with a swell and a ring,
/// when its row is chosen and empties when another is (shown as it is, without motion, while
/// the row is out of view). A header row ("Library", "Folders") shows only its small title and takes no
/// clicks; assistive technologies read it as text, not as a button. Main thread only; titles are
/// plain text.
class SidebarRow final : public controls::ChoiceRow {
    Q_OBJECT
public:
    /// A scope or folder row.
    SidebarRow(library::Scope scope, QString title, QString symbol, std::function<void()> action,
               QWidget* parent = nullptr);
    /// A section header; `first` gives it the smaller top margin.
    static SidebarRow* header(const QString& title, bool first);

    const library::Scope& scope() const { return m_scope; }
    const QString& title() const { return m_title; }
    const QString& symbol() const { return m_symbol; }
    /// The filling heart of a "heart" row, else null.
    const controls::FillingHeart* heart() const { return m_heart; }
    void setSymbol(const QString& symbol);
    bool isHeader() const { return m_header; }
    std::size_t count() const { return m_count; }
    void setCount(std::size_t count);

    QAccessible::Role accessibleRole() const override;
    void addAccessibleState(QAccessible::State& state) const override;
    QStringList accessibleActionNames() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override;
    QSizeF contentSize() const override;
    void onSelectedChanged() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF glyphRect() const;
    void paintHeader(QPainter& painter, const QRectF& rect);

    library::Scope m_scope;
    QString m_title;
    QString m_symbol;
    std::size_t m_count = 0;
    bool m_header = false;
    bool m_firstHeader = false;
    controls::FillingHeart* m_heart = nullptr;
};

} // namespace app
