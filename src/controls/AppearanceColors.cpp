#include "controls/AppearanceColors.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>

#include <set>
#include <vector>

namespace controls {
namespace {

class AppearanceBindings;

/// Tells every binding of the application of a change of the application's palette. Widgets with
/// a style sheet hear of that change from no event of their own.
class ApplicationWatch final : public QObject {
public:
    static ApplicationWatch& shared()
    {
        static auto* watch = new ApplicationWatch;
        return *watch;
    }
    void add(AppearanceBindings* bindings) { m_bindings.insert(bindings); }
    void remove(AppearanceBindings* bindings) { m_bindings.erase(bindings); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ApplicationWatch() { qApp->installEventFilter(this); }
    std::set<AppearanceBindings*> m_bindings;
};

struct BoundRole {
    QPalette::ColorRole role;
    DynamicColor colour;
    double opacity;
};

/// The bindings of one widget; a child object, so that it ends with the widget.
class AppearanceBindings final : public QObject {
public:
    explicit AppearanceBindings(QWidget& widget) : QObject(&widget), m_widget(widget)
    {
        setObjectName(QStringLiteral("appearanceBindings"));
        widget.installEventFilter(this);
        ApplicationWatch::shared().add(this);
    }
    ~AppearanceBindings() override { ApplicationWatch::shared().remove(this); }

    static AppearanceBindings& of(QWidget& widget)
    {
        for (QObject* child : widget.children()) {
            if (auto* bindings = dynamic_cast<AppearanceBindings*>(child))
                return *bindings;
        }
        return *new AppearanceBindings(widget);
    }

    void bind(QPalette::ColorRole role, const DynamicColor& colour, double opacity)
    {
        std::erase_if(m_roles, [role](const BoundRole& bound) { return bound.role == role; });
        m_roles.push_back({role, colour, opacity});
        apply();
    }

    void follow(std::function<void()> recolour)
    {
        m_recolours.push_back(std::move(recolour));
        apply();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange: // a widget with a style sheet may see only this
        case QEvent::StyleChange:
        case QEvent::ParentChange: apply(); break;
        default: break;
        }
        return false;
    }

    void apply()
    {
        // Setting the palette or a style sheet below sends the widget changes of its own.
        if (m_applying)
            return;
        m_applying = true;
        setRoles();
        for (const auto& recolour : m_recolours)
            recolour();
        m_applying = false;
    }

private:
    void setRoles()
    {
        if (m_roles.empty())
            return;
        const Appearance appearance = inheritedAppearance(m_widget);
        QPalette palette = m_widget.palette();
        bool changed = false;
        for (const BoundRole& bound : m_roles) {
            const QColor wanted = withOpacity(bound.colour.resolve(appearance), bound.opacity);
            // Every group, so that an inactive or disabled widget shows the same colour.
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                if (palette.color(group, bound.role) == wanted && palette.isBrushSet(group, bound.role))
                    continue;
                palette.setColor(group, bound.role, wanted);
                changed = true;
            }
        }
        if (changed)
            m_widget.setPalette(palette);
    }

    QWidget& m_widget;
    std::vector<BoundRole> m_roles;
    std::vector<std::function<void()>> m_recolours;
    bool m_applying = false;
};

bool ApplicationWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        // A copy: a binding's recolouring may create or end others.
        const auto bindings = m_bindings;
        for (AppearanceBindings* binding : bindings) {
            if (m_bindings.contains(binding))
                binding->apply();
        }
    }
    return false;
}

constexpr const char* kHeldAppearance = "vellomarineHeldAppearance";

} // namespace

void holdAppearance(QWidget& widget, Appearance appearance)
{
    widget.setProperty(kHeldAppearance, int(appearance));
}

Appearance inheritedAppearance(const QWidget& widget)
{
    for (const QWidget* outer = widget.parentWidget(); outer; outer = outer->parentWidget()) {
        const QVariant held = outer->property(kHeldAppearance);
        if (held.isValid())
            return Appearance(held.toInt());
    }
    return appearanceOf(QGuiApplication::palette());
}

void bindPaletteColor(QWidget& widget, QPalette::ColorRole role, const DynamicColor& colour, double opacity)
{
    AppearanceBindings::of(widget).bind(role, colour, opacity);
}

void bindSecondaryText(QWidget& widget, double opacity)
{
    bindPaletteColor(widget, QPalette::WindowText, secondaryLabelColor(), opacity);
}

void followAppearance(QWidget& widget, std::function<void()> recolour)
{
    AppearanceBindings::of(widget).follow(std::move(recolour));
}

} // namespace controls
