/*
 * Builds the photo information panel as a fixed header over a scrolling body and keeps it in step
 * with the photo, its edit and its loaded record. Each change of state ends in one full rebuild,
 * which deletes the header and body widgets and makes them again from the three members holding
 * that state. The record is read on a background queue and handed back on the main queue, where a
 * generation number decides whether it still applies. Until a record is there, the body holds only
 * a spinner. Size hints are computed from the header and body layouts, so that the surrounding
 * popover can fit the content.
 */
#include "editor_views/PhotoInfoView.h"

#include "controls/FlatButton.h"
#include "controls/PlainText.h"
#include "controls/Points.h"
#include "controls/QuietScrollBar.h"
#include "controls/StatusViews.h"
#include "controls/WrappedText.h"
#include "core/AdjustmentTable.h"
#include "editor_views/PhotoInfoParts.h"
#include "library/FileManagerReveal.h"
#include "library/metadata/PhotoInfoText.h"
#include "platform/GlobalQueues.h"
#include "platform/MainQueue.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace editor_views {

namespace {

// These sizes are in points and go through controls::points before they reach a widget or layout.
// The content is 340 - 2 * 16 = 308 pt wide.
constexpr double kPadding = 16;
constexpr double kInfoSpacing = 14;
constexpr double kHeaderSpacing = 10;
constexpr double kMinimumHeaderGap = 4;
constexpr double kTitleSpacing = 3;
constexpr double kNameFont = 15;
constexpr double kFolderFont = 11;
constexpr double kBadgeSpacing = 4;
constexpr double kSpinnerSize = 12;
constexpr double kLoadingPad = 40;
constexpr double kInfoButtonPadding = 10;
constexpr double kButtonTopPad = 2;
/// Under the header at least this much of the body shows, however short the window.
constexpr double kMinimumBody = 120;

/// Every row label of the panel but the Adjustments ones, which are shorter than these.
const QStringList kRowLabels{
    QStringLiteral("Camera"),        QStringLiteral("Lens"),       QStringLiteral("Focal length"),
    QStringLiteral("Exposure comp."), QStringLiteral("Mode"),      QStringLiteral("Metering"),
    QStringLiteral("White balance"), QStringLiteral("Flash"),      QStringLiteral("Taken"),
    QStringLiteral("Size"),          QStringLiteral("Color profile"), QStringLiteral("Software"),
    QStringLiteral("Artist"),        QStringLiteral("Copyright"),  QStringLiteral("Coordinates"),
    QStringLiteral("Altitude"),      QStringLiteral("Format"),     QStringLiteral("File size"),
    QStringLiteral("Modified"),      QStringLiteral("Created"),
};

/// The shortest decimal text that reads back as the same double, with a point and no exponent.
QString roundTripText(double value)
{
    // Without a precision argument std::to_chars writes the shortest digits that read back equal,
    // whatever the locale. A value whose fixed notation needs more than 64 characters, such as
    // 1e-300, fails and gives an empty text, which mapLink takes as no link.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return {};
    // std::to_chars writes no terminating zero, so the length comes from the returned end pointer.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// The separator appears only between two present values: "50 mm" and "(75 mm)" with a blank give
// "50 mm (75 mm)". One value alone is returned as it is, and two missing ones give nullopt, so the
// row counts as missing.
std::optional<QString> joined(const std::optional<QString>& first, const std::optional<QString>& second,
                              const QString& separator)
{
    if (first && second)
        return *first + separator + *second;
    return first ? first : second;
}

/// Cameras pad their fixed-width name fields with runs of spaces ("*ist D      Ver 1.10"); on
/// one line of the panel such a value reads with single spaces.
std::optional<QString> singleSpaced(const std::optional<QString>& value)
{
    // simplified also trims both ends. A missing value stays missing and does not become an empty
    // text.
    return value ? std::optional(value->simplified()) : std::nullopt;
}

// Crop controls are gathered into one row by adjustmentRows, and "brightness" gets no row.
// isEdited does not use this filter, so both still count as an edit there.
bool isBaseRow(const core::AdjustmentSpec& spec)
{
    return spec.group != core::AdjustmentSpec::Group::crop && spec.id != "brightness";
}

// The sign is always written: 25 becomes "+25" and -0.5 becomes "-0.50 EV". A toggle can read "On"
// without a look at the value, because adjustmentRows passes only numbers other than 0.
QString adjustmentValueText(const core::AdjustmentSpec& spec, double value)
{
    switch (spec.format) {
    case core::AdjustmentSpec::Format::signedNumber:
    case core::AdjustmentSpec::Format::kelvin: return QString::asprintf("%+.0f", value);
    case core::AdjustmentSpec::Format::ev: return QString::asprintf("%+.2f EV", value);
    case core::AdjustmentSpec::Format::toggle: return QStringLiteral("On");
    }
    return {};
}

// The title doubles as the object name, so changing a title also changes the name by which the
// button is found.
controls::FlatButton* actionButton(const QString& title, const QString& symbol, QWidget* parent)
{
    auto* button = new controls::FlatButton(title, false, kInfoButtonPadding, parent);
    button->setSymbol(symbol);
    button->setObjectName(title);
    return button;
}

} // namespace

// Sets up the parts that live as long as the panel: the outer layout, the scroll area and the
// empty body. The header and the sections are not made here but by rebuild, which the closing
// loadInfo call reaches.
PhotoInfoView::PhotoInfoView(core::Photo photo, std::optional<core::Adjustments> edit, QWidget* parent, Loader loader)
    : QWidget(parent), m_photo(std::move(photo)), m_edit(std::move(edit)), m_loader(std::move(loader))
{
    // Both actions are public members read at the moment of a click, so replacing them after
    // construction takes effect without a rebuild.
    openLink = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    showInFiles = [](const std::filesystem::path& file) {
        return library::revealInFileManager({file}, library::RevealServices::standard());
    };
    setObjectName(QStringLiteral("photo-info"));
    setFixedWidth(qRound(controls::points(kWidth)));
    m_layout = new QVBoxLayout(this);
    const int padding = qRound(controls::points(kPadding));
    // The right padding belongs to the header and the scroll area, whose bar lies in it.
    m_layout->setContentsMargins(padding, padding, 0, padding);
    m_layout->setSpacing(qRound(controls::points(kInfoSpacing)));
    // Keeps the layout from setting size limits on the panel itself; sizeHint and minimumSizeHint
    // answer for its height.
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    // Fitted once over the labels of all sections, so that their columns line up. A new row label
    // longer than the present ones has to be added to kRowLabels too, or it is not measured here.
    m_columns = InfoColumns::fitting(kRowLabels, controls::points(kWidth - 2 * kPadding), this);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("body"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the body grow to the viewport's height when its content is shorter; the stretch at the
    // end of the body layout takes up the difference.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With the vertical hint ignored, the scroll area takes the height the header leaves and can
    // shrink below its content, which then scrolls.
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_scroll->viewport()->setAutoFillBackground(false);
    controls::quietScrollBar(*m_scroll);
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("bodyContent"));
    // The scroll area reaches the panel's right edge while the body stops 16 pt before it, which
    // leaves the strip for the scroll bar.
    m_body->setFixedWidth(qRound(controls::points(kWidth - 2 * kPadding)));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(qRound(controls::points(kInfoSpacing)));
    // The scroll area takes ownership of the body and turns its background fill on, so switching
    // the fill off has to come after this call.
    m_scroll->setWidget(m_body);
    m_body->setAutoFillBackground(false); // the scroll area fills its widget; the card shows through
    m_layout->addWidget(m_scroll, 1);
    // Has to stay last: it rebuilds at once and needs both layouts, the body and the fitted
    // columns.
    loadInfo();
}

PhotoInfoView::~PhotoInfoView() = default;

// A photo with the same URL keeps the record and any load still running. Only the widgets are made
// again, as other fields such as isRaw may have changed.
void PhotoInfoView::setPhoto(core::Photo photo)
{
    // Compared before the move below overwrites the old URL.
    const bool moved = photo.url != m_photo.url;
    m_photo = std::move(photo);
    if (moved)
        loadInfo();
    else
        rebuild();
}

void PhotoInfoView::setEdit(std::optional<core::Adjustments> edit)
{
    // An equal edit changes nothing on screen, so the widgets are left standing.
    if (edit == m_edit)
        return;
    m_edit = std::move(edit);
    rebuild();
}

void PhotoInfoView::setInfo(library::PhotoInfo info)
{
    // A load still running carries the older number, so its result no longer matches and is
    // dropped when it arrives.
    ++m_loadGeneration;
    m_info = std::move(info);
    rebuild();
}

// Silent when the hand-over worked and when no warn function is set.
void PhotoInfoView::sayWhenNotOpened(bool opened, library::HandOffTarget target) const
{
    if (!opened && warn)
        warn(library::notOpenedText(target));
}

// Clears the record, shows the spinner and starts the loader. Each call takes a new generation: if
// photo A loads as 3 and the panel turns to photo B as 4, A's late result finds 3 against 4 and is
// ignored.
void PhotoInfoView::loadInfo()
{
    m_info.reset();
    const std::uint64_t generation = ++m_loadGeneration;
    // Runs after the reset, so the old photo's values disappear before the new load begins. It
    // also comes before the loader test, so a panel without a loader still shows its header and
    // the spinner.
    rebuild();
    if (!m_loader)
        return;
    // The job works on copies of the loader and the photo, so the background thread never reads
    // the view's members. The QPointer is only carried along there and is tested on the main
    // queue, where the view lives.
    platform::globalQueue(platform::QualityOfService::userInitiated)
        .async([self = QPointer<PhotoInfoView>(this), loader = m_loader, photo = m_photo, generation] {
            library::PhotoInfo info = loader(photo);
            // The lambda is mutable so that the record can be moved on into the member; a const
            // capture would be copied.
            platform::mainQueue().async([self, generation, info = std::move(info)]() mutable {
                // A result for a photo no longer shown, or for a view that is gone, is dropped.
                if (self && self->m_loadGeneration == generation) {
                    self->m_info = std::move(info);
                    self->rebuild();
                }
            });
        });
}

// Masks are tested apart because they have no number in the adjustment table. The table test reads
// each field through its spec's member pointer, with 0 as the untouched value for every control.
bool PhotoInfoView::isEdited(const std::optional<core::Adjustments>& edit)
{
    if (!edit)
        return false;
    if (!edit->masks.empty())
        return true;
    return std::ranges::any_of(core::AdjustmentSpec::all(),
                               [&](const core::AdjustmentSpec& spec) { return (*edit).*spec.keyPath != 0; });
}

std::optional<QString> PhotoInfoView::coordinateLine(const library::PhotoInfo& info)
{
    // The comparisons are written as "not within" so that NaN, for which every comparison is
    // false, is refused as well. The limits 90 and 180 themselves are accepted.
    if (!info.latitude || !info.longitude || !(std::abs(*info.latitude) <= 90) || !(std::abs(*info.longitude) <= 180))
        return std::nullopt;
    return library::coordinateText(*info.latitude, u'N', u'S') + QStringLiteral("  ")
        + library::coordinateText(*info.longitude, u'E', u'W');
}

// For latitude 48.8583 and longitude 2.2945 the address ends in
// "?mlat=48.8583&mlon=2.2945#map=16/48.8583/2.2945". The range is not tested here;
// buildLocationSection asks for a link only after coordinateLine has accepted the pair.
std::optional<QUrl> PhotoInfoView::mapLink(const library::PhotoInfo& info)
{
    if (!info.latitude || !info.longitude)
        return std::nullopt;
    const QString latitude = roundTripText(*info.latitude);
    const QString longitude = roundTripText(*info.longitude);
    // Non-empty text is not proof enough, since std::to_chars writes infinities and NaN as words;
    // hence the extra finite tests.
    if (latitude.isEmpty() || longitude.isEmpty() || !std::isfinite(*info.latitude) || !std::isfinite(*info.longitude))
        return std::nullopt;
    // A marker at the place, and the map centred on it at street level.
    const QUrl url(QString::fromLatin1(kMapSite) + QStringLiteral("?mlat=") + latitude + QStringLiteral("&mlon=")
                       + longitude + QStringLiteral("#map=16/") + latitude + u'/' + longitude,
                   QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Rows follow the order of the adjustment table. Changed crop controls only raise a flag on the
// way, so that however many are set, one "Crop" row closes the list.
std::vector<std::pair<QString, QString>> PhotoInfoView::adjustmentRows(const core::Adjustments& edit)
{
    std::vector<std::pair<QString, QString>> rows;
    bool cropped = false;
    for (const core::AdjustmentSpec& spec : core::AdjustmentSpec::all()) {
        const double value = edit.*spec.keyPath;
        if (spec.group == core::AdjustmentSpec::Group::crop)
            cropped = cropped || value != 0;
        else if (isBaseRow(spec) && value != 0)
            rows.emplace_back(QString::fromStdString(spec.title), adjustmentValueText(spec, value));
    }
    if (cropped) {
        // The angle wins over the edges: with straighten at 1.5 the row reads "Straightened +1.5°"
        // even if edges were moved too, and "Cropped" appears only at an angle of 0.
        rows.emplace_back(QStringLiteral("Crop"), edit.straighten == 0
                                                      ? QStringLiteral("Cropped")
                                                      : QString::asprintf("Straightened %+.1f\u00B0", edit.straighten));
    }
    return rows;
}

namespace {

// Layouts holding wrapped text need the width to know their height; for the others the plain hint
// is enough.
int layoutHeight(QLayout& layout, int width)
{
    return layout.hasHeightForWidth() ? layout.heightForWidth(width) : layout.sizeHint().height();
}

} // namespace

// Adds up the top and bottom padding, the gap between header and body, and the two measured
// heights: 2 * 16 + 14 = 46 pt plus header and body.
QSize PhotoInfoView::sizeHint() const
{
    const int width = qRound(controls::points(kWidth));
    const int content = qRound(controls::points(kWidth - 2 * kPadding));
    // The header is measured 16 pt wider than the body because it runs to the panel's right edge
    // and holds the right padding as its own margin.
    const int header = m_header ? layoutHeight(*m_header->layout(), content + qRound(controls::points(kPadding))) : 0;
    // Measures the body's layout and not the scroll area, so the hint covers the whole content,
    // including what is scrolled out of sight.
    const int body = layoutHeight(*m_bodyLayout, content);
    return QSize(width, qRound(controls::points(2 * kPadding + kInfoSpacing)) + header + body);
}

QSize PhotoInfoView::minimumSizeHint() const
{
    const QSize whole = sizeHint();
    const int content = qRound(controls::points(kWidth - 2 * kPadding));
    const int body = layoutHeight(*m_bodyLayout, content);
    // Swaps the full body height for at most 120 pt. At one pixel per point, a whole of 600 with a
    // body of 500 gives 220; a body of 80 is kept whole, so the minimum then equals the size hint.
    const int shortened = whole.height() - body + std::min(body, qRound(controls::points(kMinimumBody)));
    return QSize(whole.width(), shortened);
}

// Throws away the header and every body item and builds them anew from the current photo, edit and
// record. Pointers to widgets inside either part are dead afterwards.
void PhotoInfoView::rebuild()
{
    // Never called from inside the panel's own widgets.
    delete m_header;
    // Deleting the header also takes it out of the outer layout. The cleared pointer matters to
    // sizeHint, which counts a missing header as height 0.
    m_header = nullptr;
    // takeAt hands over the layout item, which does not own its widget, so both are deleted. For a
    // stretch the widget is null and deleting it does nothing.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    buildHeader();
    buildBody();
    // Children added to a shown panel would only show on a later turn, after the popover had
    // measured the panel without them.
    m_header->show();
    for (int index = 0; index < m_bodyLayout->count(); ++index) {
        if (QWidget* widget = m_bodyLayout->itemAt(index)->widget())
            widget->show();
    }
    m_body->adjustSize();
    updateGeometry(); // the popover around the panel re-fits
}

// The section builders return null when they have nothing to show, and such a section is skipped
// here.
void PhotoInfoView::addSection(QWidget* section)
{
    if (section)
        m_bodyLayout->addWidget(section);
}

void PhotoInfoView::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    m_header = header;
    auto* row = new QHBoxLayout(header);
    // The outer layout has no right margin, so the header brings its own.
    row->setContentsMargins(0, 0, qRound(controls::points(kPadding)), 0);
    row->setSpacing(0);

    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(qRound(controls::points(kTitleSpacing)));
    const QString name = QString::fromStdString(m_photo.url.filename().string());
    // File names often have no blank: they break after '_' or '.', else anywhere but inside the
    // extension, over two lines at the most.
    QFont nameFont = header->font();
    nameFont.setPixelSize(qRound(controls::points(kNameFont)));
    nameFont.setWeight(QFont::DemiBold);
    auto* nameText = new controls::WrappedText(name, nameFont, controls::labelColor(), 2, header);
    nameText->setWrapStyle(controls::WrapStyle::fileName);
    controls::setPlainToolTip(*nameText, name);
    nameText->setObjectName(QStringLiteral("name"));
    titleBlock->addWidget(nameText);
    auto* folder = new MiddleElidedText(QString::fromStdString(m_photo.url.parent_path().string()), kFolderFont, header);
    folder->setObjectName(QStringLiteral("folder"));
    titleBlock->addWidget(folder);
    // The title block takes all spare width, while the badges keep the width they ask for.
    row->addLayout(titleBlock, 1);
    // The row's 10 pt on both sides of a spacer of at least 4 pt.
    row->addSpacing(qRound(controls::points(2 * kHeaderSpacing + kMinimumHeaderGap)));

    auto* badges = new QHBoxLayout;
    badges->setSpacing(qRound(controls::points(kBadgeSpacing)));
    if (isEdited()) {
        auto* edited = new InfoBadge(QStringLiteral("Edited"), nullptr, header);
        edited->setObjectName(QStringLiteral("editedBadge"));
        badges->addWidget(edited);
    }
    // Drops the dot of the extension: ".jpg" becomes "JPG". A name without an extension leaves the
    // text empty and gets no badge, unless the photo is raw, which overrides the extension.
    QString kind = QString::fromStdString(m_photo.url.extension().string()).mid(1).toUpper();
    if (m_photo.isRaw)
        kind = QStringLiteral("RAW");
    if (!kind.isEmpty()) {
        auto* kindBadge = new InfoBadge(kind, &controls::secondaryLabelColor(), header);
        kindBadge->setObjectName(QStringLiteral("kindBadge"));
        badges->addWidget(kindBadge);
    }
    // Centred on the first line of the name.
    const int badgeHeight = badges->count() > 0 ? badges->itemAt(0)->sizeHint().height() : 0;
    const int nameLine = qCeil(QFontMetricsF(nameText->font()).lineSpacing());
    // A name line of 19 px and a badge of 15 px give a top margin of (19 - 15) / 2 = 2 px. A badge
    // taller than the line gets 0, not a negative margin.
    badges->setContentsMargins(0, std::max(0, (nameLine - badgeHeight) / 2), 0, 0);
    row->addLayout(badges, 0);
    // Keeps the badges level with the first line when the name wraps or the folder line adds
    // height.
    row->setAlignment(badges, Qt::AlignTop);
    // Index 0 puts the new header above the scroll area, which has stayed in the layout.
    m_layout->insertWidget(0, header);
}

void PhotoInfoView::buildBody()
{
    // Without a record the File section and its button are missing too; only the header can be
    // read during a load.
    if (!m_info) {
        auto* loading = new QWidget(m_body);
        loading->setObjectName(QStringLiteral("loading"));
        auto* row = new QHBoxLayout(loading);
        const int pad = qRound(controls::points(kLoadingPad));
        row->setContentsMargins(0, pad, 0, pad);
        row->addStretch(1);
        row->addWidget(new controls::FlatSpinner(kSpinnerSize, loading));
        row->addStretch(1);
        m_bodyLayout->addWidget(loading);
        m_bodyLayout->addStretch(1);
        return;
    }
    const library::PhotoInfo& info = *m_info;
    // Added whether or not its values are present, unlike the sections below, which can be left
    // out.
    m_bodyLayout->addWidget(new InfoHeadline({{QStringLiteral("Aperture"), info.aperture},
                                          {QStringLiteral("Shutter"), info.shutter},
                                          {QStringLiteral("Sensitivity"), info.iso},
                                          {QStringLiteral("Focal length"), info.focal}},
                                         m_body));

    // In brackets because it follows the real focal length in the same row; joined shows it alone
    // if the real one is missing.
    const std::optional<QString> focal35 =
        info.focal35 ? std::optional(u'(' + *info.focal35 + u')') : std::nullopt;
    addSection(makeInfoSection(QStringLiteral("Camera"),
                               {{QStringLiteral("Camera"), singleSpaced(info.camera)},
                                {QStringLiteral("Lens"), singleSpaced(info.lens)},
                                {QStringLiteral("Focal length"), joined(info.focal, focal35, QStringLiteral(" "))},
                                {QStringLiteral("Exposure comp."), info.bias},
                                {QStringLiteral("Mode"), info.program},
                                {QStringLiteral("Metering"), info.metering},
                                {QStringLiteral("White balance"), info.whiteBalance},
                                {QStringLiteral("Flash"), info.flash}},
                               m_columns));
    addSection(makeInfoSection(QStringLiteral("Image"),
                               {{QStringLiteral("Taken"), info.taken},
                                {QStringLiteral("Size"), joined(info.dimensions, info.megapixels, QStringLiteral(" \u00B7 "))},
                                {QStringLiteral("Color profile"), info.colour},
                                {QStringLiteral("Software"), singleSpaced(info.software)},
                                {QStringLiteral("Artist"), info.artist},
                                {QStringLiteral("Copyright"), info.copyright}},
                               m_columns));
    addSection(buildLocationSection(info));
    addSection(buildAdjustmentsSection());
    addSection(buildFileSection(info));
    // Takes the spare height when the viewport is taller than the content, so the sections stay
    // together at the top.
    m_bodyLayout->addStretch(1);
}

// Hangs on valid coordinates: without them there is no section, even if an altitude is known.
QWidget* PhotoInfoView::buildLocationSection(const library::PhotoInfo& info)
{
    const auto line = coordinateLine(info);
    if (!line)
        return nullptr;
    auto* section = new QWidget(m_body);
    QVBoxLayout* layout = startInfoSection(*section, QStringLiteral("Location"));
    addInfoRow(*layout, QStringLiteral("Coordinates"), *line, m_columns);
    if (info.altitude)
        addInfoRow(*layout, QStringLiteral("Altitude"), *info.altitude, m_columns);
    if (const auto link = mapLink(info)) {
        auto* open = actionButton(QString::fromLatin1(kShowOnMap), QStringLiteral("map"), section);
        // The link is copied into the handler, so a click does not depend on the record passed to
        // this method. With no openLink set, a click does nothing and gives no warning.
        connect(open, &QAbstractButton::clicked, this, [this, url = *link] {
            if (openLink)
                sayWhenNotOpened(openLink(url), library::HandOffTarget::webBrowser);
        });
        layout->addSpacing(qRound(controls::points(kButtonTopPad)));
        layout->addWidget(open, 0, Qt::AlignLeft);
    }
    return section;
}

QWidget* PhotoInfoView::buildAdjustmentsSection()
{
    // Also guarantees that the edit is present, which the dereference in the loop below relies on.
    if (!isEdited())
        return nullptr;
    auto* section = new QWidget(m_body);
    QVBoxLayout* layout = startInfoSection(*section, QStringLiteral("Adjustments"));
    for (const auto& [label, value] : adjustmentRows(*m_edit))
        addInfoRow(*layout, label, value, m_columns);
    return section;
}

// Returns a section in every case, with its four rows added without a test for missing values.
QWidget* PhotoInfoView::buildFileSection(const library::PhotoInfo& info)
{
    auto* section = new QWidget(m_body);
    QVBoxLayout* layout = startInfoSection(*section, QStringLiteral("File"));
    addInfoRow(*layout, QStringLiteral("Format"), info.format, m_columns);
    addInfoRow(*layout, QStringLiteral("File size"), info.size, m_columns);
    addInfoRow(*layout, QStringLiteral("Modified"), info.modified, m_columns);
    addInfoRow(*layout, QStringLiteral("Created"), info.created, m_columns);
    auto* show = actionButton(QString::fromLatin1(kShowInFileManager), QStringLiteral("folder"), section);
    // Reads the photo's URL at the time of the click, not a copy made when the button was built.
    connect(show, &QAbstractButton::clicked, this, [this] {
        if (showInFiles)
            sayWhenNotOpened(showInFiles(m_photo.url), library::HandOffTarget::fileManager);
    });
    layout->addSpacing(qRound(controls::points(kButtonTopPad)));
    layout->addWidget(show, 0, Qt::AlignLeft);
    return section;
}

} // namespace editor_views
