#pragma once

#include "controls/Palette.h"

#include <QImage>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace profile::testing {

/// A stand-in for the profile card's column: the boxes under test sit in a column `width`
/// points wide on the card fill of one appearance, 28 pt from the edges, as on the page.
class BoxHost {
public:
    BoxHost(int width, controls::Appearance appearance);

    /// Adds `box` (the host owns it) below the boxes already there, 14 pt apart.
    void add(QWidget* box);
    /// Lays out at the column width, shows the host and returns it.
    QWidget& show();
    /// Saves the host's picture as artifacts/<name>-<light|dark>.png.
    QImage shoot(const QString& name);
    QWidget& widget() { return m_host; }

private:
    int m_width;
    controls::Appearance m_appearance;
    QWidget m_host;
    QVBoxLayout* m_column;
};

} // namespace profile::testing
