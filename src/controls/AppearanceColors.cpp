#include "controls/AppearanceColors.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <vector>

namespace controls {
namespace {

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
    }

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

private:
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

} // namespace

Appearance inheritedAppearance(const QWidget& widget)
{
    if (const QWidget* parent = widget.parentWidget(); parent && !widget.isWindow())
        return appearanceOf(parent);
    return appearanceOf(QApplication::palette(&widget));
}

void bindPaletteColor(QWidget& widget, QPalette::ColorRole role, const DynamicColor& colour, double opacity)
{
    AppearanceBindings::of(widget).bind(role, colour, opacity);
}

void bindSecondaryText(QWidget& widget, double opacity)
{
    bindPaletteColor(widget, QPalette::WindowText, labelColor(), 0.5 * opacity);
}

void followAppearance(QWidget& widget, std::function<void()> recolour)
{
    AppearanceBindings::of(widget).follow(std::move(recolour));
}

} // namespace controls
