/*
 * Holds four animated values for each cell on screen and turns changes of its selected and
 * favourite flags into motions. The painter asks for a cell's looks with the flags it should show;
 * a difference from the stored flags starts a motion, whose steps call the owner back to repaint,
 * and the next paint reads the values further along. Cells are created on first request and
 * dropped by keepOnly().
 */
#include "browser/CellMotions.h"

#include "controls/EaseCurve.h"
#include "controls/ReduceMotion.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace browser {

namespace {

constexpr double kBindQuietSeconds = 0.1;

/// A spring of unit mass with `stiffness` and `damping`, as response and damping ratio.
controls::Motion massSpring(double stiffness, double damping)
{
    // For stiffness 440 and damping 27, omega is about 20.98, the response about 0.30 s and the
    // damping ratio about 0.64; below 1 the spring overshoots before it settles.
    const double omega = std::sqrt(stiffness);
    return controls::Motion::spring(2 * std::numbers::pi / omega, damping / (2 * omega));
}

} // namespace

CellMotions::Cell::Cell(bool selected, bool favorite, double now)
    : boundAt(now), selected(selected), favorite(favorite), selection(selected ? 1 : 0), ringScale(1),
      heart(favorite ? 1 : 0), heartScale(1)
{
}

CellMotions::Looks CellMotions::follow(const library::PathKey& url, bool selected, bool favorite, CellStyle style)
{
    const double now = platform::processClock().now();
    auto found = m_cells.find(url);
    if (found == m_cells.end()) {
        // Bound in its final looks: no step, so no repaint is asked for from inside a paint.
        auto cell = std::make_unique<Cell>(selected, favorite, now);
        for (controls::AnimatedValue* value : {&cell->selection, &cell->ringScale, &cell->heart, &cell->heartScale})
            value->setOnChange(m_changed);
        found = m_cells.emplace(url, std::move(cell)).first;
    }
    Cell& cell = *found->second;
    const bool animated = platform::hasElapsed(cell.boundAt, kBindQuietSeconds, now) && !controls::reduceMotion();
    // Compared with the last state asked for, not with the animated value, so repaints in the
    // middle of a motion do not restart it.
    if (cell.selected != selected)
        select(cell, selected, animated, style);
    if (cell.favorite != favorite)
        favour(cell, favorite, animated);
    return {cell.selection.value(), cell.ringScale.value(), cell.heart.value(), cell.heartScale.value()};
}

void CellMotions::select(Cell& cell, bool selected, bool animated, CellStyle style)
{
    cell.selected = selected;
    const double target = selected ? 1 : 0;
    if (!animated) {
        cell.selection.set(target);
        cell.ringScale.set(1);
        return;
    }
    // Starts from wherever the value stands, so a quick reselect does not jump. Deselecting leaves
    // the ring's scale alone, and a pop under way runs to its end while the ring fades.
    cell.selection.animateTo(target, controls::Motion::curve(controls::easeOutTiming, selected ? 0.22 : 0.18));
    if (selected) {
        cell.ringScale.set(style == CellStyle::grid ? 1.035 : 1.08);
        cell.ringScale.animateTo(1, massSpring(440, 27));
    }
}

void CellMotions::favour(Cell& cell, bool favorite, bool animated)
{
    cell.favorite = favorite;
    if (!animated) {
        cell.heart.set(favorite ? 1 : 0);
        cell.heartScale.set(1);
        return;
    }
    if (favorite) {
        // Unlike the selection, the heart restarts from nothing: an interrupted or finished
        // fade-out may have left any opacity up to 1 and a scale down to 0.4.
        cell.heart.set(0);
        cell.heart.animateTo(1, controls::Motion::curve(controls::linearCurve, 0.12));
        cell.heartScale.set(0.2);
        cell.heartScale.animateTo(1, massSpring(380, 14));
    } else {
        cell.heart.animateTo(0, controls::Motion::curve(controls::standardEaseIn, 0.2));
        cell.heartScale.animateTo(0.4, controls::Motion::curve(controls::standardEaseIn, 0.2));
    }
}

void CellMotions::keepOnly(const std::set<library::PathKey>& onScreen)
{
    // Erasing an entry destroys its animated values too, so a motion still under way is not
    // resumed when the cell returns.
    std::erase_if(m_cells, [&](const auto& entry) { return !onScreen.contains(entry.first); });
}

bool CellMotions::isMoving() const
{
    return std::ranges::any_of(m_cells, [](const auto& entry) {
        const Cell& cell = *entry.second;
        return cell.selection.isMoving() || cell.ringScale.isMoving() || cell.heart.isMoving()
               || cell.heartScale.isMoving();
    });
}

} // namespace browser
