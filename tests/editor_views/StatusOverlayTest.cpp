// The captions over the canvas: where they sit, what they say, and that they take no clicks.
#include "ScreenHarness.h"

#include "editor/EditorStatus.h"
#include "editor_views/StatusOverlay.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

using editor_views::StatusOverlay;

TEST(StatusOverlay, OriginalSitsAtTheTopCentreAndTheStatusAtTheBottomRight)
{
    editor::EditorStatus status; // a fresh status is loading
    StatusOverlay overlay(status);
    overlay.resize(800, 500);
    overlay.setTopInset(40);
    overlay.setBottomInset(78);
    status.setShowOriginal(true);

    // Centred at half of the 800 width. The top is the inset of 40 plus a margin of 12, so 52.
    const QRectF original = overlay.originalRect();
    EXPECT_NEAR(original.center().x(), 400, 0.5);
    EXPECT_NEAR(original.top(), 40 + 12, 0.5);
    // The same margin of 12 applies at the right and above the bottom inset: 800 - 12 = 788 and
    // 500 - 78 - 12 = 410.
    const QRectF caption = overlay.statusRect();
    EXPECT_NEAR(caption.right(), 800 - 12, 0.5);
    EXPECT_NEAR(caption.bottom(), 500 - 78 - 12, 0.5);
    EXPECT_EQ(overlay.statusText(), "Loading RAW…") << "both captions show together";

    // Loading is still on, so both conditions hold and the text shows which one takes precedence.
    status.setFailed(true);
    EXPECT_EQ(overlay.statusText(), "This file can't be opened") << "failure wins over loading";
    // Both flags must be cleared, since either one alone keeps a caption in the corner.
    status.setLoading(false);
    status.setFailed(false);
    status.setShowOriginal(false);
    EXPECT_TRUE(overlay.originalRect().isEmpty());
    EXPECT_TRUE(overlay.statusRect().isEmpty());
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(StatusOverlay, ScreenshotOfBothCaptionsOverAGrey)
{
    editor::EditorStatus status;
    QWidget backdrop;
    backdrop.resize(640, 360);
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.42f, 0.42f, 0.42f));
    backdrop.setPalette(palette);
    // The backdrop owns the overlay. `status` is declared before the backdrop and so outlives the
    // overlay that refers to it.
    auto* overlay = new StatusOverlay(status, &backdrop);
    overlay->setGeometry(backdrop.rect());
    status.setShowOriginal(true);
    backdrop.show();
    const QImage shot = saveScreenshot(backdrop, "editor-status-captions");
    EXPECT_TRUE(hasContent(shot));
}

} // namespace
