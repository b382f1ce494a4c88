#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace pipeline::detail {

/// The lower envelope of parabolas (x − u)² + h, added in ascending u, then asked for the
/// lowest one along a row of whole points (Felzenszwalb and Huttenlocher's construction):
/// nearest-centre queries along a row in time linear in the centres plus the pixels. Reused
/// row after row.
class ParabolaEnvelope {
public:
    void clear()
    {
        m_u.clear();
        m_h.clear();
        m_from.clear();
        m_tag.clear();
    }

    bool isEmpty() const { return m_u.empty(); }

    /// `u` must not fall below the last one added; at an equal `u` the lower `h` stays.
    void add(double u, double h, std::uint32_t tag)
    {
        while (!m_u.empty()) {
            const double du = u - m_u.back();
            if (du == 0) {
                if (h >= m_h.back())
                    return;
                pop();
                continue;
            }
            // Where the new parabola drops below the last one, written to keep the
            // cancellation small when two centres nearly share a column.
            const double crossing = (h - m_h.back()) / (2 * du) + (u + m_u.back()) / 2;
            if (crossing > m_from.back()) {
                push(u, h, tag, crossing);
                return;
            }
            pop();
        }
        push(u, h, tag, -std::numeric_limits<double>::infinity());
    }

    /// For the `count` whole points firstX, firstX + 1, …, marks in `starts[p]` the index of
    /// each parabola that becomes the lowest from point p on (0 elsewhere); the running maximum
    /// of `starts` is then the index of the lowest at each point (the last to start there), with
    /// no branch on the data per point. `tagOf` turns an index into its tag.
    void markStarts(int firstX, std::size_t count, std::uint32_t* starts) const
    {
        std::fill_n(starts, count, 0);
        for (std::size_t k = 1; k < m_u.size(); ++k) {
            // The first whole point past where parabola k becomes the lowest.
            const double start = std::floor(m_from[k]) + 1 - firstX;
            if (start >= static_cast<double>(count))
                break; // the later ones start later still
            starts[start > 0 ? static_cast<std::size_t>(start) : 0] = static_cast<std::uint32_t>(k);
        }
    }

    std::uint32_t tagOf(std::uint32_t index) const { return m_tag[index]; }

private:
    void push(double u, double h, std::uint32_t tag, double from)
    {
        m_u.push_back(u);
        m_h.push_back(h);
        m_tag.push_back(tag);
        m_from.push_back(from);
    }

    void pop()
    {
        m_u.pop_back();
        m_h.pop_back();
        m_tag.pop_back();
        m_from.pop_back();
    }

    std::vector<double> m_u, m_h, m_from; // m_from: where each parabola becomes the lowest
    std::vector<std::uint32_t> m_tag;
};

} // namespace pipeline::detail
