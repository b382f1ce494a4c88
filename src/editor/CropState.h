#pragma once

#include <QObject>

#include <optional>
#include <span>
#include <string_view>

namespace editor {

/// Crop mode's choices and drag flags. Lives as long as the editor model: the aspect carries
/// over to the next session and photo; nothing of it is stored on disk. Main thread only; each
/// published setter signals only a real change.
class CropState final : public QObject {
    Q_OBJECT
public:
    enum class Aspect { free, original, square, r4x5, r5x7, r3x2, r16x9 };

    /// Every aspect in menu order.
    static std::span<const Aspect> allAspects();
    /// The label, also the identity of the aspect ("Free", "3 : 2", …).
    static std::string_view rawValue(Aspect aspect);
    static std::optional<Aspect> aspectFromRawValue(std::string_view text);
    /// Long side over short side for a `width` × `height` photo; nothing for free.
    static std::optional<double> ratio(Aspect aspect, double width, double height);

    /// The width-to-height ratio to enforce: the aspect's ratio, inverted while portrait.
    std::optional<double> ratio(double width, double height) const;

    Aspect aspect() const { return m_aspect; }
    void setAspect(Aspect aspect);
    bool portrait() const { return m_portrait; }
    void setPortrait(bool portrait);
    bool dragging() const { return m_dragging; }
    void setDragging(bool dragging);
    bool rotating() const { return m_rotating; }
    void setRotating(bool rotating);
    /// The crop was not shaped by hand this session, so straightening re-centres the largest
    /// crop of the aspect. Not published.
    bool automatic() const { return m_automatic; }
    void setAutomatic(bool automatic) { m_automatic = automatic; }

Q_SIGNALS:
    void aspectChanged();
    void portraitChanged();
    void draggingChanged();
    void rotatingChanged();

private:
    Aspect m_aspect = Aspect::original;
    bool m_portrait = false;
    bool m_automatic = true;
    bool m_dragging = false;
    bool m_rotating = false;
};

} // namespace editor
