#pragma once

#include "controls/Palette.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace editor_views {

/// The small building blocks of the photo information panel. Each draws with the shared palette
/// at paint time, so a change of appearance while the panel is open recolours it.

/// A plain-text label in the panel's system font of `pixelSize` points and `weight`, coloured
/// with `color` (`labelColor` or `secondaryLabelColor`). Text from files is never read as markup.
class InfoText : public QLabel {
    Q_OBJECT
public:
    InfoText(const QString& text, double sizePoints, QFont::Weight weight, const controls::DynamicColor& color,
             QWidget* parent = nullptr);
    /// Lets the user select the text with the mouse (and copy it).
    void makeSelectable();
};

/// One line of secondary text that elides in the middle when it does not fit; its tooltip is the
/// whole text. For the folder path under the file name.
class MiddleElidedText : public QWidget {
    Q_OBJECT
public:
    MiddleElidedText(const QString& text, double sizePoints, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    /// The text as painted at the current width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

/// The capsule badge of the header ("Edited", "RAW", "JPG"): bold 9 pt text in its colour,
/// padded 6 by 2, outlined 1 pt wide in the same colour at 60 %. A null colour is the accent in
/// force where the badge is shown (its palette's highlight: `neutralTint` inside popovers).
class InfoBadge : public QWidget {
    Q_OBJECT
public:
    InfoBadge(const QString& text, const controls::DynamicColor* color, QWidget* parent = nullptr);
    QColor colour() const;
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    const controls::DynamicColor* m_color;
};

/// The headline strip: four tiles (value over label) in equal shares, 26 pt dividers between
/// them, on a rounded wash of the label colour at 5 %. A missing value shows an em dash in the
/// secondary colour.
class InfoHeadline : public QWidget {
    Q_OBJECT
public:
    struct Tile {
        QString label;
        std::optional<QString> value;
    };
    explicit InfoHeadline(std::vector<Tile> tiles, QWidget* parent = nullptr);
    /// The text a tile shows: its value, or "—".
    QString shownValue(std::size_t index) const;
    /// That text as painted at the current width: whole when it fits, after shrinking, else cut.
    QString paintedValue(std::size_t index) const;
    /// `font` shrunk as far as `text` needs to fit `width`, but never below 70 % of its size.
    static QFont tileValueFont(const QFont& font, const QString& text, double width);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Tile> m_tiles;
};

/// A label and its optional value, in order; rows without a value are dropped.
using InfoRows = std::vector<std::pair<QString, std::optional<QString>>>;

/// The columns of a section's rows within `contentWidth` points: the labels take at least 92 pt,
/// more when one of `labels` needs it in the row font (no label is ever cut), and the values
/// the rest after a 10 pt gap.
struct InfoColumns {
    double label = 92;
    double value = 0;
    static InfoColumns fitting(const QStringList& labels, double contentWidth, const QWidget* reference);
};

/// A value row shows at most this many lines.
inline constexpr int kMaxValueLines = 6;
/// The property of a row's value label that holds its whole text.
inline constexpr const char* kFullTextProperty = "fullText";

/// The text a value of more than `lines` lines (wrapped at `width` pixels in `font`, long words
/// broken anywhere) shows instead: its first lines, one per line break, the last cut by an
/// ellipsis. Nothing when the value fits. Pure.
std::optional<QString> cappedValueText(const QString& text, const QFont& font, double width, int lines);

/// A titled section: the upper-cased title, then one row per pair that has a value (the label in
/// the secondary colour, the value selectable and wrapping onto at most `kMaxValueLines` lines:
/// a longer one is cut there, with its whole text in a tooltip and its context menu's Copy). Null
/// when no pair has a value, so the section takes no place at all. Rows carry their label as
/// object name.
QWidget* makeInfoSection(const QString& title, const InfoRows& rows, const InfoColumns& columns);

/// The same section built in `section`'s layout, for sections that add more than rows (a button);
/// returns the layout to append to.
QVBoxLayout* startInfoSection(QWidget& section, const QString& title);
void addInfoRow(QVBoxLayout& layout, const QString& label, const QString& value, const InfoColumns& columns);

} // namespace editor_views
