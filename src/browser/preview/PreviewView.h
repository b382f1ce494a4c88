#pragma once

#include "controls/AnimatedValue.h"
#include "controls/ModalFocus.h"
#include "core/Photo.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace controls {
class FlatSpinner;
}

namespace browser {

class PreviewModel;

/// The quick preview on screen: an overlay over the whole main window (toolbar included) that
/// darkens it and shows the model's photo as large as fits, with previous and next chevrons, a
/// close button and a line with the photo's name, an edit badge and "n of m". It fades in over
/// 0.18 s as the first photo grows from 97 %, and out over 0.14 s; each new picture (placeholder,
/// rendering, next photo) fades in over the last. A spinner stands in while nothing is there;
/// a failure reads "Couldn't preview this photo".
///
/// Input: a click on the dark backdrop (the margins around the photo included) closes, a double
/// click on the photo opens it; Return and keypad Enter open, Space and Escape close, the arrows
/// step (right and down forward). Keys with Ctrl, Alt or Meta are left to the window; other keys
/// reach nothing beneath, and Tab leaves the focus where it is (`ModalFocus`). While it fades out
/// it takes no input and gives the focus back to whoever had it before.
///
/// Main thread only. A child of the main window, whose size it follows; owns its model.
class PreviewView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFadeInSeconds = 0.18;
    static constexpr double kFadeOutSeconds = 0.14;
    static constexpr double kEntrySeconds = 0.2;
    static constexpr double kEntryScale = 0.97;
    static constexpr double kPictureFadeSeconds = 0.15;

    /// Takes `model` over; shows nothing until `fadeIn`.
    PreviewView(PreviewModel* model, QWidget& window);
    ~PreviewView() override;

    PreviewModel& model() const { return *m_model; }
    /// What a click on the backdrop, the close button, Space and Escape run.
    void setClose(std::function<void()> close) { m_close = std::move(close); }
    /// What a double click on the photo, Return and Enter run, with the shown photo.
    void setOpen(std::function<void(const core::Photo&)> open) { m_open = std::move(open); }

    /// Shows the overlay, takes the keys and fades in.
    void fadeIn();
    /// Stops taking input, fades out over `seconds` (0: at once) and then runs `done`.
    void fadeOut(double seconds, std::function<void()> done);
    bool isClosing() const { return m_closing; }
    double presence() const { return m_presence.value(); }

    // Where things are, in the view's coordinates (tests and hit testing).
    QRectF photoArea() const;
    /// The shown picture fitted into `photoArea`; empty while there is none.
    QRectF pictureRect() const;
    QRectF previousButtonRect() const;
    QRectF nextButtonRect() const;
    QRectF closeButtonRect() const;
    bool showsChevrons() const;
    bool canStepBack() const;
    bool canStepForward() const;
    bool showsSpinner() const;
    bool showsFailure() const;
    /// "3 of 12"; empty with one photo.
    QString counterText() const;
    bool showsEditBadge() const;

    static QString failureText();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onShownChanged();
    void placeSpinner();
    void requestClose();
    void requestOpen();
    bool handlesKey(const QKeyEvent& event) const;
    void paintPicture(QPainter& painter);
    void paintChevrons(QPainter& painter);
    void paintBar(QPainter& painter);
    void paintRoundButton(QPainter& painter, const QRectF& rect, const QString& symbol, double glyphPoints,
                          double fillOpacity, double opacity);

    PreviewModel* m_model;
    std::function<void()> m_close = [] {};
    std::function<void(const core::Photo&)> m_open = [](const core::Photo&) {};
    controls::FlatSpinner* m_spinner;
    QImage m_picture;         ///< what is drawn now (the model's image)
    QImage m_previousPicture; ///< what fades out under it
    controls::AnimatedValue m_presence;
    controls::AnimatedValue m_entry;
    controls::AnimatedValue m_pictureFade;
    controls::ModalFocus m_modal{*this, [this] { requestClose(); }};
    bool m_closing = false;
};

} // namespace browser
