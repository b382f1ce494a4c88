#pragma once

#include "core/Uuid.h"

#include <QObject>

#include <memory>
#include <optional>
#include <unordered_set>
#include <string_view>

namespace core {
class SettingsStore;
}

namespace editor {

/// The mask editing state of the editor: the selected mask and shape (either may be absent),
/// which masks show their coverage overlay, the overlay's pause, and the brush settings.
/// Main thread only; owned by the editor model and kept across photos. Each setter publishes a
/// real change only.
///
/// The brush size, feather and flow are remembered under the settings keys of the same name:
/// every write publishes, then stores. `attachSettings` reads them back; a stored number that is
/// not finite counts as missing, any finite one is used as stored.
class MaskState final : public QObject {
    Q_OBJECT
public:
    static constexpr double kDefaultBrushSize = 35;
    static constexpr double kDefaultBrushFeather = 60;
    static constexpr double kDefaultBrushFlow = 50;

    /// Reads the brush settings from `settings` and stores later changes there; null keeps
    /// them in memory.
    void attachSettings(std::shared_ptr<core::SettingsStore> settings);

    const std::optional<core::Uuid>& selected() const { return m_selected; }
    void setSelected(std::optional<core::Uuid> mask);
    const std::optional<core::Uuid>& component() const { return m_component; }
    void setComponent(std::optional<core::Uuid> shape);
    const std::unordered_set<core::Uuid>& overlayHidden() const { return m_overlayHidden; }
    void setOverlayHidden(std::unordered_set<core::Uuid> hidden);
    bool overlayAll() const { return m_overlayAll; }
    void setOverlayAll(bool all);
    bool overlayPaused() const { return m_overlayPaused; }
    void setOverlayPaused(bool paused);
    double brushSize() const { return m_brushSize; }
    void setBrushSize(double size);
    double brushFeather() const { return m_brushFeather; }
    void setBrushFeather(double feather);
    double brushFlow() const { return m_brushFlow; }
    void setBrushFlow(double flow);
    /// New strokes remove coverage (the panel's Erase choice, or the E key).
    bool erasing() const { return m_erasing; }
    void setErasing(bool erasing);

Q_SIGNALS:
    void selectedChanged();
    void componentChanged();
    void overlayHiddenChanged();
    void overlayAllChanged();
    void overlayPausedChanged();
    void brushSizeChanged();
    void brushFeatherChanged();
    void brushFlowChanged();
    void erasingChanged();

private:
    double storedBrushValue(std::string_view key, double fallback) const;
    void storeBrushValue(std::string_view key, double value);

    std::shared_ptr<core::SettingsStore> m_settings;
    std::optional<core::Uuid> m_selected;
    std::optional<core::Uuid> m_component;
    std::unordered_set<core::Uuid> m_overlayHidden;
    bool m_overlayAll = false;
    bool m_overlayPaused = false;
    double m_brushSize = kDefaultBrushSize;
    double m_brushFeather = kDefaultBrushFeather;
    double m_brushFlow = kDefaultBrushFlow;
    bool m_erasing = false;
};

} // namespace editor
