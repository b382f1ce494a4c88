#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pipeline::detail {

/// The lower envelope of parabolas (s − v)² + h along one lattice row, added in strictly
/// ascending v, then asked for the lowest along ascending s (Felzenszwalb and Huttenlocher's
/// construction). Where two parabolas cross is kept as a fraction and compared by
/// cross-multiplying: a division in the chain of pops would stall every add on its latency.
/// On whole v and h up to a few million every product is a whole number below 2⁵³, so the
/// arithmetic is exact. Reused row after row.
class LatticeEnvelope {
public:
    explicit LatticeEnvelope(std::size_t capacity)
        : m_v(capacity), m_h(capacity), m_f(capacity), m_fromNum(capacity), m_fromDen(capacity)
    {
    }

    void clear()
    {
        m_size = 0;
    }

    bool isEmpty() const { return m_size == 0; }

    /// At most `capacity` adds between clears.
    void add(double v, double h)
    {
        const double f = h + v * v;
        while (m_size > 0) {
            const std::size_t top = m_size - 1;
            // Where the new one drops below the top, num / den with den > 0, against where the
            // top became the lowest; the first one stays.
            const double num = f - m_f[top];
            const double den = 2 * (v - m_v[top]);
            if (top == 0 || num * m_fromDen[top] > m_fromNum[top] * den) {
                push(v, h, f, num, den);
                return;
            }
            --m_size;
        }
        push(v, h, f, 0, 0);
    }

    /// For `count` points s = first + p / perUnit (p = 0, 1, …), marks in `starts[p]` each
    /// parabola that becomes the lowest from point p on (0 elsewhere). The running maximum of
    /// `starts` is then the lowest parabola at each point: found so, no branch depends on the
    /// data per point, where a sweep would mispredict at every change of parabola.
    void markStarts(double first, double perUnit, std::size_t count, std::uint32_t* starts) const
    {
        std::fill_n(starts, count, 0);
        const auto end = static_cast<std::int64_t>(count);
        for (std::size_t k = 1; k < m_size; ++k) {
            // The first point past where parabola k becomes the lowest: ⌊x⌋ + 1, truncated as
            // x + 1 since points before the first all count as the first. Whole numbers of a few
            // million give it exactly: a fraction num / den lies at least 1 / den off a whole one.
            const double x = (m_fromNum[k] / m_fromDen[k] - first) * perUnit;
            const auto p = static_cast<std::int64_t>(x + 1);
            if (p >= end)
                break; // the later ones start later still
            starts[std::max<std::int64_t>(p, 0)] = static_cast<std::uint32_t>(k);
        }
    }

    double vertex(std::uint32_t index) const { return m_v[index]; }
    double height(std::uint32_t index) const { return m_h[index]; }

private:
    void push(double v, double h, double f, double fromNum, double fromDen)
    {
        m_v[m_size] = v;
        m_h[m_size] = h;
        m_f[m_size] = f;
        m_fromNum[m_size] = fromNum;
        m_fromDen[m_size] = fromDen;
        ++m_size;
    }

    // m_f: h + v², what the crossings are made of; m_from…: where each becomes the lowest.
    std::vector<double> m_v, m_h, m_f, m_fromNum, m_fromDen;
    std::size_t m_size = 0;
};

} // namespace pipeline::detail
