#pragma once

#include "browser/PhotoCellPainting.h"
#include "controls/AnimatedValue.h"
#include "library/PathKeys.h"

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace browser {

/// The animated looks of the cells on screen, by photo. Selecting fades the ring and the card in
/// over 0.22 s and pops the ring from 1.035 (1.08 in the strip); deselecting fades them out over
/// 0.18 s. Favouriting pops the heart from 0.2 and fades it in over 0.12 s; unfavouriting shrinks
/// it to 0.4 and fades it out over 0.2 s. A cell that came on screen less than 0.1 s earlier (a
/// scroll brought it in) and every cell under reduce motion change at once.
///
/// `changed` is called on every animation step (the owner repaints). Main thread only.
class CellMotions {
public:
    explicit CellMotions(std::function<void()> changed) : m_changed(std::move(changed)) {}

    struct Looks {
        double selection = 0;
        double ringScale = 1;
        double heart = 0;
        double heartScale = 1;
    };
    /// The looks of the cell of `url` now, after starting any change toward `selected` and
    /// `favorite`. The first call for a cell binds it: its looks start where they should be.
    Looks follow(const library::PathKey& url, bool selected, bool favorite, CellStyle style);
    /// Forgets the cells that left the screen; coming back binds them anew.
    void keepOnly(const std::set<library::PathKey>& onScreen);
    bool isMoving() const;

private:
    struct Cell {
        Cell(bool selected, bool favorite, double now);
        double boundAt = 0;
        bool selected = false;
        bool favorite = false;
        controls::AnimatedValue selection;
        controls::AnimatedValue ringScale;
        controls::AnimatedValue heart;
        controls::AnimatedValue heartScale;
    };
    void select(Cell& cell, bool selected, bool animated, CellStyle style);
    void favour(Cell& cell, bool favorite, bool animated);

    std::function<void()> m_changed;
    std::map<library::PathKey, std::unique_ptr<Cell>> m_cells;
};

} // namespace browser
