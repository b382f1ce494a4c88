#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

namespace library {
class LibraryStore;
}
namespace platform {
class DispatchQueue;
}

namespace profile {

// Declared, not included: moc cannot read the standard library's concepts that the statistics
// headers pull in, and nothing here needs their insides.
struct ProfileInput;
struct ProfileStats;
enum class StatsPeriod : std::int64_t;

/// The one model behind the profile page: whether it is shown, the figures it shows and the
/// period the user picked.
///
/// Opening copies the statistics input from the library on the main thread and computes the
/// figures as one block on a background queue. The page appears 0.2 s after the request, or as
/// soon as the figures are there if that is sooner. Figures that arrive while the page has been
/// shown for less than 0.35 s wait until then, so the previous ones are never swapped away under
/// a card that is still moving in. Every opening and closing starts a new generation: a result,
/// a 0.2 s check or a held assignment of an older generation does nothing when it runs, so a
/// closing before the result discards it and of two quick openings only the later one counts.
/// Superseded computations are never cancelled; they run to the end and are dropped.
///
/// `stats` survives a closing: the next opening first shows the previous figures. Until the
/// first result of the process there are none, which the page shows as its loading state.
///
/// Main thread only. Work sent away holds the page weakly: results that come back after it is
/// gone are dropped.
class ProfilePage final : public QObject {
    Q_OBJECT
public:
    /// How the page gathers its input and computes its figures. `compute` runs on `background`
    /// with its own copy of the input, so it must be pure; `collect` runs on the main thread.
    struct Services {
        std::function<ProfileInput(const library::LibraryStore&)> collect;
        std::function<ProfileStats(const ProfileInput&)> compute;
        /// Where `compute` runs; null means the global user-initiated queue.
        platform::DispatchQueue* background = nullptr;
    };

    /// How long after a request a slow computation lets the page appear anyway.
    static constexpr double kShowDelaySeconds = 0.2;
    /// How long the page is shown before new figures may replace the ones it appeared with.
    static constexpr double kHoldSeconds = 0.35;

    explicit ProfilePage(Services services, QObject* parent = nullptr);
    ~ProfilePage() override;

    /// The process's page, over the library snapshot and the real statistics (the current date
    /// and the user's calendar at each computation); made on first use.
    static ProfilePage& shared();

    bool isOpen() const { return m_isOpen; }
    /// The latest accepted figures; null until the first result of the process.
    const std::shared_ptr<const ProfileStats>& stats() const { return m_stats; }
    /// Raised by one at every assignment of `stats`.
    std::int64_t revision() const { return m_revision; }
    StatsPeriod period() const { return m_period; }
    void setPeriod(StatsPeriod period);
    /// An opening was asked for while the page was closed, and the page has not appeared yet.
    bool isOpening() const { return m_opening; }
    /// The page is shown or about to be: the library's keys must not act behind it.
    bool holdsKeys() const { return m_isOpen || m_opening; }
    std::int64_t generation() const { return m_generation; }
    /// Process-clock time at which the page last appeared.
    double openedAt() const { return m_openedAt; }

    /// Opens the page, or recomputes its figures in place when it is already open.
    void open(const library::LibraryStore& library);
    /// Closes the page; the figures and the period stay. Nothing that is still on its way from
    /// an earlier opening will show.
    void close();

Q_SIGNALS:
    void isOpenChanged(bool isOpen);
    void statsChanged();
    void periodChanged();

private:
    void publishStats(std::shared_ptr<const ProfileStats> stats, std::int64_t generation);
    void appear();
    void setOpen(bool isOpen);
    void assignStats(std::shared_ptr<const ProfileStats> stats);

    Services m_services;
    bool m_isOpen = false;
    std::shared_ptr<const ProfileStats> m_stats;
    std::int64_t m_revision = 0;
    StatsPeriod m_period;
    bool m_opening = false;
    std::int64_t m_generation = 0;
    double m_openedAt = 0;
};

} // namespace profile
