#include "export/DateStamp.h"

#include "core/Photo.h"
#include "export/detail/TransferCurve.h"
#include "pipeline/io/Exiv2Setup.h"

#include <QDateTime>
#include <QPainter>
#include <QPolygonF>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace exporting {

namespace {

// Proportions of the glyphs, as fractions of the glyph height h (our design).
constexpr double kMargin = 0.2;        // left and bottom margin of the drawing
constexpr double kCellWidth = 0.52;    // a digit's cell
constexpr double kDigitAdvance = 0.69; // cell plus gap
constexpr double kPointAdvance = 0.24;
constexpr double kThickness = 0.13;    // of a segment
constexpr double kEndGap = 0.18;       // at each segment end, in thicknesses
constexpr double kSlant = 0.12;
constexpr double kMinShorterSide = 32; // at or below it, no stamp
constexpr double kHeightPerSide = 0.026;
constexpr double kMinHeight = 6;
constexpr double kInsetPerSide = 0.05;

// Lit segments per digit: a top, b upper right, c lower right, d bottom, e lower left,
// f upper left, g middle. The digit 1 is drawn as a single centred bar instead.
constexpr std::array<std::string_view, 10> kSegments = {
    "abcdef", "", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};

struct Glyphs {
    double h, t, gap, w;
    double bottomLine, middleLine, topLine;

    explicit Glyphs(double height)
        : h(height)
        , t(kThickness * height)
        , gap(kEndGap * kThickness * height)
        , w(kCellWidth * height)
        , bottomLine(kMargin * height + t / 2)
        , middleLine(kMargin * height + 0.5 * height)
        , topLine(kMargin * height + height - t / 2)
    {
    }

    QPolygonF horizontal(double x, double y0) const
    {
        const double half = t / 2;
        return QPolygonF({{x + gap, y0}, {x + gap + half, y0 + half}, {x + w - gap - half, y0 + half},
                          {x + w - gap, y0}, {x + w - gap - half, y0 - half}, {x + gap + half, y0 - half},
                          {x + gap, y0}});
    }

    QPolygonF vertical(double centre, double from, double to) const
    {
        const double half = t / 2;
        return QPolygonF({{centre, from}, {centre + half, from + half}, {centre + half, to - half}, {centre, to},
                          {centre - half, to - half}, {centre - half, from + half}, {centre, from}});
    }

    void addDigit(QPainterPath& path, double x, int digit) const
    {
        const double left = x + t / 2;
        const double right = x + w - t / 2;
        for (const char segment : kSegments[std::size_t(digit)]) {
            switch (segment) {
            case 'a': path.addPolygon(horizontal(x, topLine)); break;
            case 'g': path.addPolygon(horizontal(x, middleLine)); break;
            case 'd': path.addPolygon(horizontal(x, bottomLine)); break;
            case 'f': path.addPolygon(vertical(left, middleLine + gap, topLine - gap)); break;
            case 'b': path.addPolygon(vertical(right, middleLine + gap, topLine - gap)); break;
            case 'e': path.addPolygon(vertical(left, bottomLine + gap, middleLine - gap)); break;
            case 'c': path.addPolygon(vertical(right, bottomLine + gap, middleLine - gap)); break;
            default: break;
            }
        }
    }

    // The right column of a cell shifted left by (w - t) / 2: the bar stands in the cell's middle.
    void addOne(QPainterPath& path, double x) const
    {
        const double shifted = x - (w - t) / 2;
        path.addPolygon(vertical(shifted + w - t / 2, bottomLine + gap, topLine - gap));
    }

    void addPoint(QPainterPath& path, double x) const
    {
        const double left = x + (kPointAdvance * h - t) / 2 - 0.3 * (kDigitAdvance - kCellWidth) * h;
        path.addRoundedRect(QRectF(left, kMargin * h, t, t), 0.2 * t, 0.2 * t);
    }
};

double advance(QChar character, double height)
{
    return (character == u'.' ? kPointAdvance : kDigitAdvance) * height;
}

// The stamp colour, a warm orange given in sRGB, expressed in the photo's own space.
QColor stampColour(OutputSpace space)
{
    const std::array<double, 3> srgb = {0.969, 0.627, 0.149};
    constexpr double kAlpha = 0.95;
    if (space == OutputSpace::sRGB)
        return QColor::fromRgbF(float(srgb[0]), float(srgb[1]), float(srgb[2]), float(kAlpha));
    // Linear sRGB to linear Display P3 (both D65).
    static constexpr double kToP3[3][3] = {
        {0.8224621, 0.1775380, 0.0000000}, {0.0331941, 0.9668058, 0.0000000}, {0.0170827, 0.0723974, 0.9105199}};
    std::array<double, 3> linear{};
    for (int i = 0; i < 3; ++i)
        linear[std::size_t(i)] = detail::linearFromEncoded(srgb[std::size_t(i)]);
    std::array<float, 3> p3{};
    for (int i = 0; i < 3; ++i) {
        const double value = kToP3[i][0] * linear[0] + kToP3[i][1] * linear[1] + kToP3[i][2] * linear[2];
        p3[std::size_t(i)] = float(detail::encodedFromLinear(value));
    }
    return QColor::fromRgbF(p3[0], p3[1], p3[2], float(kAlpha));
}

std::optional<core::Date> parseExifDate(const Exiv2::ExifData& exif, const char* key)
{
    const auto entry = exif.findKey(Exiv2::ExifKey(key));
    if (entry == exif.end() || entry->typeId() != Exiv2::asciiString)
        return std::nullopt;
    const QString text = QString::fromStdString(entry->toString()).trimmed(); // spaces and tabs
    const QDateTime parsed = QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!parsed.isValid())
        return std::nullopt;
    return core::Date{double(parsed.toSecsSinceEpoch())};
}

std::optional<core::Date> exifCaptureDate(const std::filesystem::path& file)
{
    const auto image = pipeline::io::openExiv2Metadata(file);
    if (!image)
        return std::nullopt;
    try {
        const Exiv2::ExifData& exif = image->exifData();
        for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized", "Exif.Image.DateTime"}) {
            if (const auto date = parseExifDate(exif, key))
                return date;
        }
    } catch (const std::exception&) {
        // A malformed entry counts as no date; the file's own date follows.
    }
    return std::nullopt;
}

} // namespace

std::optional<core::Date> DateStamp::captureDate(const std::filesystem::path& file)
{
    if (const auto date = exifCaptureDate(file))
        return date;
    const auto facts = core::readEntryFacts(file);
    if (!facts)
        return std::nullopt;
    return facts->created;
}

std::optional<QString> DateStamp::text(core::Date date, DateStampStyle style, const QTimeZone& zone)
{
    if (style == DateStampStyle::none)
        return std::nullopt;
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(qint64(std::floor(date.secondsSince1970)), zone);
    const QDate day = moment.date();
    if (!day.isValid())
        return std::nullopt;
    const int year = day.year() % 100;
    const auto twoDigits = [](int value) { return QStringLiteral("%1").arg(std::abs(value), 2, 10, QLatin1Char('0')); };
    const QString dayText = twoDigits(day.day());
    const QString monthText = twoDigits(day.month());
    const QString first = style == DateStampStyle::dayMonthYear ? dayText : monthText;
    const QString second = style == DateStampStyle::dayMonthYear ? monthText : dayText;
    return first + u'.' + second + u'.' + twoDigits(year);
}

QPainterPath DateStamp::outline(const QString& text, double height)
{
    const Glyphs glyphs(height);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    double x = kMargin * height;
    for (const QChar character : text) {
        if (character == u'.')
            glyphs.addPoint(path, x);
        else if (character == u'1')
            glyphs.addOne(path, x);
        else if (character.isDigit() && character.digitValue() >= 0 && character.digitValue() <= 9)
            glyphs.addDigit(path, x, character.digitValue());
        x += advance(character, height);
    }
    // Slant to the right, pivoting on the bottom margin line.
    const QTransform slant(1, 0, kSlant, 1, -kSlant * kMargin * height, 0);
    QPainterPath slanted = slant.map(path);
    slanted.setFillRule(Qt::WindingFill);
    return slanted;
}

QSize DateStamp::stampSize(const QString& text, double height)
{
    double width = 2 * kMargin * height + kSlant * height;
    for (const QChar character : text)
        width += advance(character, height);
    return QSize(int(std::ceil(width - 1e-9)), int(std::ceil((1 + 2 * kMargin) * height - 1e-9)));
}

std::optional<DateStamp::Stamp> DateStamp::render(const QString& text, double height)
{
    const QSize size = stampSize(text, height);
    if (size.isEmpty())
        return std::nullopt;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    const QPainterPath path = outline(text, height);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Stamp coordinates have y up from the bottom edge; the image's rows go down.
        painter.setTransform(QTransform(1, 0, 0, -1, 0, size.height()));
        painter.fillPath(path, stampColour(OutputSpace::sRGB));
    }
    return Stamp{std::move(image), path.boundingRect()};
}

bool DateStamp::apply(const QString& text, RenderedPhoto& photo)
{
    const double shorter = std::min(photo.width(), photo.height());
    if (shorter <= kMinShorterSide)
        return false;
    const double height = std::max(kHeightPerSide * shorter, kMinHeight);
    const QPainterPath path = outline(text, height);
    if (path.isEmpty())
        return false;
    const double inset = kInsetPerSide * shorter;
    const QRectF bounds = path.boundingRect();
    // Place the shapes' right edge `inset` from the photo's right edge and their bottom edge
    // `inset` above its bottom edge; drawing the outline directly keeps its edges sharp at any
    // fractional offset. Painting is clipped to the photo.
    const double dx = photo.width() - inset - bounds.right();
    const double dyUp = inset - bounds.top();
    QPainter painter(&photo.image());
    if (!painter.isActive())
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(QTransform(1, 0, 0, -1, dx, photo.height() - dyUp));
    painter.fillPath(path, stampColour(photo.space()));
    return true;
}

} // namespace exporting
