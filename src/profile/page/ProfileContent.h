#pragma once

#include <QWidget>

class QStackedLayout;

namespace controls {
class FlatSegmented;
}

namespace profile {

class ProfilePage;
class StatsColumn;

/// What the profile card scrolls: while the page has no figures for the chosen period, the
/// loading state (a spinner over "Gathering your photos…", 120 pt below the top); otherwise the
/// statistics column. Follows the page's figures and period as they change. Main thread only.
class ProfileContent final : public QWidget {
    Q_OBJECT
public:
    explicit ProfileContent(ProfilePage& page, QWidget* parent = nullptr);

    bool showsLoading() const;
    StatsColumn& column() const { return *m_column; }

private:
    void follow();

    ProfilePage& m_page;
    QStackedLayout* m_stack;
    QWidget* m_loading;
    StatsColumn* m_column;
};

} // namespace profile
