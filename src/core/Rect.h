#pragma once

namespace core {

/// An axis-aligned rectangle in image pixels, origin at the image's lower-left corner with y
/// growing upwards. A plain value; a width or height of 0 or less is an empty rectangle.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr double maxX() const { return x + width; }
    constexpr double maxY() const { return y + height; }
    constexpr double midX() const { return x + width / 2; }
    constexpr double midY() const { return y + height / 2; }
    constexpr bool isEmpty() const { return !(width > 0 && height > 0); }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace core
