/*
 * Checks the copy kept of presented frames and the small square samples read from it. Each frame
 * is captured through a command buffer while the copy is switched on, and a sample is answered
 * later through a callback, so the fixture waits for both. Frame pixels carry their own column and
 * row, which lets a test tell from one byte where a pixel came from.
 */
#include "pipeline/session/ScreenCopy.h"

#include "pipeline/engine/CommandBuffer.h"
#include "pipeline/engine/CommandQueue.h"
#include "pipeline/session/SessionTestSupport.h"

#include <gtest/gtest.h>

using namespace pipeline;
using session_tests::pumpUntil;

namespace {

/// A drawable whose pixel (x, y) (rows from the top) holds B = x, G = y, R = 7, A = 255.
std::shared_ptr<FrameTexture> drawable(int width, int height)
{
    auto frame = std::make_shared<FrameTexture>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = frame->row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 7;
            p[3] = 255;
        }
    }
    return frame;
}

class ScreenCopyTest : public ::testing::Test {
protected:
    /// Presents `frame` with the copy capturing `size` of it, and waits for the frame.
    void present(const std::shared_ptr<FrameTexture>& frame, std::optional<std::array<int, 2>> size = std::nullopt)
    {
        const auto buffer = queue->commandBuffer();
        bool completed = false;
        // The capture is recorded into the buffer that presents the frame and carries the frame's
        // own completion handler. The handler writes to a local, so the buffer must complete
        // before this function returns.
        copy.capture(frame, size, *buffer, [&](CommandBuffer&) { completed = true; });
        buffer->commit();
        buffer->waitUntilCompleted();
        EXPECT_TRUE(completed) << "the frame's own completion still runs";
    }

    std::optional<ScreenSample> sample(int side, double x, double y, double viewWidth, double viewHeight)
    {
        bool answered = false;
        std::optional<ScreenSample> result;
        copy.sample(side, x, y, viewWidth, viewHeight, [&](std::optional<ScreenSample> s) {
            EXPECT_FALSE(answered) << "called once";
            answered = true;
            result = std::move(s);
        });
        // The answer arrives through queued work, so the queue is pumped until it does. Returning
        // earlier would leave the callback with references to locals that are gone.
        pumpUntil([&] { return answered; });
        return result;
    }

    // The queue must stay declared before the copy, because members are initialised in that order
    // and the copy is built from it.
    std::shared_ptr<CommandQueue> queue = CommandQueue::make("test.copy");
    ScreenCopy copy{queue};
};

const std::uint8_t* pixelOf(const ScreenSample& s, int column, int row)
{
    // Rows are packed without padding, four bytes to a pixel: in a square of side 9, column 4 of
    // row 4 starts at byte (4 × 9 + 4) × 4 = 160.
    return s.bgra.data() + (static_cast<std::size_t>(row) * s.side + column) * 4;
}

} // namespace

TEST_F(ScreenCopyTest, AnEmptyCopyGivesNothing)
{
    EXPECT_FALSE(sample(9, 5, 5, 20, 10).has_value());
    copy.setEnabled(true);
    EXPECT_FALSE(sample(9, 5, 5, 20, 10).has_value()) << "nothing presented yet";
    present(drawable(20, 10));
    EXPECT_FALSE(sample(9, 5, 5, 0, 10).has_value()) << "a view without size";
    // Switching the copy off drops the texture already held, so an old frame cannot be sampled
    // afterwards.
    copy.setEnabled(false);
    EXPECT_EQ(copy.texture(), nullptr);
    EXPECT_FALSE(sample(9, 5, 5, 20, 10).has_value());
}

TEST_F(ScreenCopyTest, KeepsCopiesOnlyWhileOnAndReusesTheirTexture)
{
    present(drawable(20, 10));
    EXPECT_EQ(copy.texture(), nullptr);
    copy.setEnabled(true);
    present(drawable(20, 10), std::array{8, 4});
    const auto first = copy.texture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 8);
    // The copy takes the last 8 of 20 columns, so its first pixel is column 12, and the blue byte
    // holds the column.
    EXPECT_EQ(first->row(0)[0], 12) << "the top right-hand corner of the drawable";
    present(drawable(20, 10), std::array{8, 40});
    EXPECT_EQ(copy.texture()->height, 10) << "held to the drawable's side";
    // A plain pointer is kept on purpose: a shared one would count as a reader and stop the copy
    // from reusing the texture.
    const FrameTexture* resized = copy.texture().get();
    present(drawable(20, 10), std::array{8, 10});
    EXPECT_EQ(copy.texture().get(), resized);
    const auto held = copy.texture(); // a reader still holds it: the next copy goes elsewhere
    present(drawable(20, 10), std::array{8, 10});
    EXPECT_NE(copy.texture(), held);
    // The held texture still shows its own frame, so a reader is not disturbed by later presents.
    EXPECT_EQ(held->row(0)[0], 12);
}

TEST_F(ScreenCopyTest, SamplesAreTransparentOutsideTheFrame)
{
    copy.setEnabled(true);
    present(drawable(20, 10));
    struct Case {
        const char* name;
        double x, y;                   // view point, y from the bottom, view 20 × 10
        int firstColumn, firstRow;     // copied region inside the square
        int columns, rows;
    };
    // In the first case the point lies in column 2 and the square reaches 4 pixels each way, from
    // -2 to 6: two transparent columns, then seven copied. In the corner case columns 15 to 23 and
    // rows 5 to 13 are asked for, of which five each exist.
    const Case cases[] = {
        {"2 pixels from the left edge", 2.5, 5.5, 2, 0, 7, 9},
        {"bottom right-hand corner", 19.5, 0.5, 0, 0, 5, 5},
        {"inside", 10.5, 5.5, 0, 0, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = sample(9, c.x, c.y, 20, 10);
        ASSERT_TRUE(s.has_value());
        ASSERT_EQ(s->side, 9);
        ASSERT_EQ(s->bgra.size(), 9u * 9 * 4);
        for (int row = 0; row < 9; ++row) {
            for (int column = 0; column < 9; ++column) {
                const bool inside = column >= c.firstColumn && column < c.firstColumn + c.columns && row >= c.firstRow
                    && row < c.firstRow + c.rows;
                EXPECT_EQ(pixelOf(*s, column, row)[3], inside ? 255 : 0) << column << ", " << row;
            }
        }
    }
    // The pixel under the point sits at the square's centre.
    const auto centred = sample(9, 10.5, 5.5, 20, 10);
    EXPECT_EQ(pixelOf(*centred, 4, 4)[0], 10);
    // The view counts y from the bottom and the frame from the top: 10 - 5.5 = 4.5, which falls in
    // row 4.
    EXPECT_EQ(pixelOf(*centred, 4, 4)[1], 4);
}

TEST_F(ScreenCopyTest, ASquareWhollyOutsideGivesNothing)
{
    copy.setEnabled(true);
    present(drawable(20, 10));
    // The square lies around column -40 and shares no pixel with the frame, so the answer is empty
    // rather than a fully transparent square.
    EXPECT_FALSE(sample(3, -40, 5, 20, 10).has_value());
}
