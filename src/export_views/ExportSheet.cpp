/*
 * Builds the form for an export and turns what the user picks into a run of the exporter. Control
 * signals write into m_settings; where a change affects how other controls look, the handler then
 * calls refresh(), which carries m_settings back to the labels, visibility and fade. buildLayout()
 * has to finish before the first refresh(), since refresh() dereferences controls that the row
 * makers create. Exporting and cancelling both end by clearing the library's export request.
 * Return and Escape come in by two routes, the panel keys and keyPressEvent(), which share the
 * same handlers.
 */
#include "export_views/ExportSheet.h"

#include "controls/AnimatedValue.h"
#include "controls/AppearanceColors.h"
#include "controls/DefaultButton.h"
#include "controls/EaseCurve.h"
#include "controls/FlatButton.h"
#include "controls/FlatSegmented.h"
#include "controls/FolderChooser.h"
#include "controls/NeutralToggles.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/QuietSlider.h"
#include "controls/StatusViews.h"
#include "core/CountPhrase.h"
#include "core/TypedNumber.h"
#include "export/ExportNames.h"
#include "export/Exporter.h"
#include "export_views/BoltExportButton.h"
#include "library/LibraryStore.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace export_views {

namespace {

using controls::FlatSegmented;
using controls::points;

// Used both for the fade's starting value and for its target in refresh(), where the two are
// compared exactly, so both places must keep using this constant.
constexpr double kDisabledOpacity = 0.35;
// The size hint is worked out for this one nominal photo size, not from the photos being exported.
constexpr double kMegapixelsForHint = 24;

/// One line of text, shortened in the middle to the room it gets; `text()` keeps the whole.
class MiddleElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // With no minimum width the layout can squeeze the label below the length of its text;
    // otherwise a long path would push its row wider than the sheet's fixed width.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Replaces QLabel's own painting, so the text is shortened afresh for the current width at
        // each paint. The label's alignment and text format play no part here.
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

// Makes a choice without a parent; the layout it is added to supplies one. The selection is set
// here, before the callers connect selectionChanged, so the stored value is not taken for an edit
// by the user.
FlatSegmented* segmented(std::vector<FlatSegmented::Option> options, const QVariant& selected, const QString& help = {})
{
    auto* choice = new FlatSegmented(std::move(options), 24);
    choice->setSelection(selected);
    choice->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    choice->setToolTip(help);
    return choice;
}

// The fixed width keeps the slider beside it from changing length when the number gains a digit,
// as from 9 to 10.
QLabel* valueText(double widthPoints)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(qRound(points(widthPoints)));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QHBoxLayout* rowLayout(QWidget* row, double spacingPoints = 8)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(qRound(points(spacingPoints)));
    return layout;
}

void useSecondaryColour(QLabel& label)
{
    controls::bindSecondaryText(label);
}

int wholePercent(double value)
{
    return static_cast<int>(std::lround(value)); // halves away from zero
}

/// Where "Choose…" last chose from; the next one starts there when the destination is gone.
constexpr const char* kExportFolderMemoryKey = "exportFolderLocation";

// The returned function holds a reference to the store, not a copy, so it must not be called once
// the store is gone. `chosen` moves into the inner callback, which lets the answer arrive after
// this call has returned.
ExportSheet::FolderChooser desktopFolderChooser(core::SettingsStore& store)
{
    return [&store](QWidget* parent, const QString& destination, std::function<void(const QString&)> chosen) {
        controls::FolderRequest request{
            .objectName = QStringLiteral("chooseExportFolder"),
            .title = QObject::tr("Choose"),
            .acceptLabel = QObject::tr("Choose"),
            .several = false,
            .preferred = destination,
            .memoryKey = kExportFolderMemoryKey,
        };
        controls::chooseFolders(parent, store, request, [chosen = std::move(chosen)](const QStringList& folders) {
            // An empty path is not passed on, so the destination stays as it was.
            if (!folders.front().isEmpty())
                chosen(folders.front());
        });
    };
}

} // namespace

QString abbreviatedHomePath(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    // The slash keeps a sibling with a longer name from matching: with the home folder /home/user,
    // /home/user2/a stays whole, while /home/user/a becomes ~/a because mid() keeps the slash.
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

// The parameter `settings` is the store, kept as m_store; m_settings is the copy loaded from it
// that the controls edit.
ExportSheet::ExportSheet(std::vector<core::Photo> photos, library::LibraryStore& library,
                         exporting::Exporter& exporter, core::SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_photos(std::move(photos))
    , m_library(library)
    , m_exporter(exporter)
    , m_store(settings)
    , m_settings(exporting::ExportSettings::load(settings))
    , m_chooseFolder(desktopFolderChooser(settings))
{
    setFixedWidth(qRound(points(kWidthPoints)));
    buildLayout();
    refresh();
    // runningChanged tells of later changes, so the state at opening is read once by hand. With
    // the sheet as the connection's context, Qt drops the connection when the sheet is destroyed.
    m_export->setEnabled(!m_exporter.running());
    connect(&m_exporter, &exporting::Exporter::runningChanged, this,
            [this](bool running) { m_export->setEnabled(!running); });
}

// Defined here because the header only forward-declares AnimatedValue, and destroying the
// unique_ptr to it needs the complete type.
ExportSheet::~ExportSheet() = default;

// The heading takes this text once, while the layout is built, so a later change of m_photos does
// not reach it.
QString ExportSheet::title() const
{
    if (m_photos.size() == 1)
        return tr("Export \u201C%1\u201D").arg(QString::fromStdString(m_photos.front().name));
    return QStringLiteral("Export ") + core::countPhrase(std::int64_t(m_photos.size()), u"Photo", u"Photos");
}

void ExportSheet::buildLayout()
{
    // The Export button keeps room for its hover glow on every side: the sheet's margin lends
    // it that room on the right and below, so that its pill, not its glow, lines up with the
    // controls' right edge and keeps the margin from the bottom.
    const int glow = qRound(points(controls::ExportButton::kGlowPoints));
    const int margin = qRound(points(20));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin - glow, margin - glow);
    column->setSpacing(qRound(points(18)));

    auto* heading = new QLabel(title());
    heading->setTextFormat(Qt::PlainText);
    QFont headline = heading->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.1);
    heading->setFont(headline);
    column->addWidget(heading);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(qRound(points(12)));
    grid->setVerticalSpacing(qRound(points(14)));
    // Building a row also sets its member pointers. The entries of a braced list are evaluated in
    // order, so Format must stay above Metadata, whose row reads the height of m_format. The loop
    // below reads the same pointer for the height of the labels.
    const std::pair<QString, QWidget*> rows[] = {
        {tr("Format"), makeFormatRow()},
        {tr("Colours"), m_colours = segmented({{QVariant::fromValue(int(exporting::OutputSpace::sRGB)), {}, tr("sRGB")},
                                               {QVariant::fromValue(int(exporting::OutputSpace::displayP3)), {}, tr("Display P3")}},
                                              int(m_settings.colorSpace),
                                              tr("sRGB: safest for the web and other apps. Display P3: the wider colours "
                                                 "a wide-gamut screen shows."))},
        {tr("Quality"), makeQualityRow()},
        {tr("Size"), makeSizeRow()},
        {tr("Border"), makeBorderRow()},
        {tr("Timestamp"), m_dateStamp = segmented({{int(exporting::DateStampStyle::none), {}, tr("None")},
                                                   {int(exporting::DateStampStyle::dayMonthYear), {}, tr("DD.MM.YY")},
                                                   {int(exporting::DateStampStyle::monthDayYear), {}, tr("MM.DD.YY")}},
                                                  int(m_settings.dateStamp),
                                                  tr("Imprint the day each photo was taken in its bottom-right corner, in "
                                                     "gold like a film camera's timestamp"))},
        {tr("Metadata"), makeMetadataToggle()},
        {tr("Existing"), m_existing = segmented({{false, {}, tr("Keep Both")}, {true, {}, tr("Replace")}},
                                                m_settings.replaceExisting,
                                                tr("A file with the same name is already in the folder: keep both (the "
                                                   "new one is numbered) or replace it. Photos in your library are never "
                                                   "replaced."))},
        {tr("Save to"), makeDestinationRow()},
    };
    // Labels centre on the first line of their control, the height of a segmented choice.
    const int firstLine = m_format->sizeHint().height();
    int index = 0;
    for (const auto& [label, control] : rows) {
        auto* name = new QLabel(label);
        name->setTextFormat(Qt::PlainText);
        grid->addWidget(name, index, 0, Qt::AlignRight | Qt::AlignTop);
        name->setFixedHeight(firstLine);
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Fixed-size controls keep to the leading edge; rows of several fill the column.
        grid->addWidget(control, index, 1, Qt::AlignTop);
        ++index;
    }
    grid->setColumnStretch(1, 1);
    // Gives back the glow's width that was taken off the column's right margin, so the controls
    // end the full 20 pt from the sheet's edge while the button row below reaches into the margin.
    grid->setContentsMargins(0, 0, glow, 0);
    column->addLayout(grid);
    column->addLayout(makeButtonRow());

    // This handler and the two after it store the value without calling refresh(). A setting that
    // shows, hides or relabels another control has to call it, as format, quality, size and border
    // do.
    connect(m_colours, &FlatSegmented::selectionChanged, this, [this](const QVariant& value) {
        m_settings.colorSpace = static_cast<exporting::OutputSpace>(value.toInt());
    });
    connect(m_dateStamp, &FlatSegmented::selectionChanged, this, [this](const QVariant& value) {
        m_settings.dateStamp = static_cast<exporting::DateStampStyle>(value.toInt());
    });
    connect(m_existing, &FlatSegmented::selectionChanged, this,
            [this](const QVariant& value) { m_settings.replaceExisting = value.toBool(); });

    // Return exports wherever the keys are in the sheet; Space stays the focused control's.
    controls::setDefaultButton(*this, m_export);
    auto* keys = new controls::PanelKeys(this);
    // The panel keys call the handlers directly instead of clicking the buttons, so a disabled
    // Export button would not hold Return back; returnPressed() tests for a run itself.
    keys->onReturn = [this] { returnPressed(); };
    keys->onEscape = [this] { cancel(); };
}

QWidget* ExportSheet::makeFormatRow()
{
    auto* cell = new QWidget;
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(qRound(points(2)));
    std::vector<FlatSegmented::Option> options;
    for (const auto& [format, title] : {std::pair{exporting::ExportFormat::jpeg, tr("JPEG")},
                                        std::pair{exporting::ExportFormat::heic, tr("HEIC")},
                                        std::pair{exporting::ExportFormat::tiff, tr("TIFF")},
                                        std::pair{exporting::ExportFormat::png, tr("PNG")}})
        options.push_back({int(format), {}, title});
    m_format = segmented(std::move(options), int(m_settings.format),
                         tr("JPEG and HEIC: small 8-bit files for sharing. TIFF and PNG: lossless 16-bit files for "
                            "printing or editing elsewhere."));
    // The format decides the size hint, whether quality can be set and how strongly its row is
    // drawn, hence the refresh.
    connect(m_format, &FlatSegmented::selectionChanged, this, [this](const QVariant& value) {
        m_settings.format = static_cast<exporting::ExportFormat>(value.toInt());
        refresh();
    });
    // Left empty here; refresh() fills it in.
    m_sizeHint = new QLabel;
    m_sizeHint->setTextFormat(Qt::PlainText);
    QFont caption = m_sizeHint->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_sizeHint->setFont(caption);
    useSecondaryColour(*m_sizeHint);
    stack->addWidget(m_format, 0, Qt::AlignLeft);
    stack->addWidget(m_sizeHint);
    return cell;
}

QWidget* ExportSheet::makeQualityRow()
{
    m_qualityControls = new QWidget;
    auto* row = rowLayout(m_qualityControls);
    m_quality = new controls::QuietSlider;
    m_quality->setRange(exporting::ExportSettings::kMinQuality, exporting::ExportSettings::kMaxQuality);
    m_quality->setStep(1);
    m_quality->setValue(m_settings.quality);
    m_quality->setAccessibleName(tr("Export quality"));
    m_qualityText = valueText(30);
    row->addWidget(m_quality, 1);
    row->addWidget(m_qualityText);
    m_qualityControls->setMinimumWidth(qRound(points(260)));
    // Connected after setValue(): the handler runs refresh(), which uses the fade and the controls
    // of later rows, and those pointers are still null at this point.
    connect(m_quality, &controls::QuietSlider::valueChanged, this, [this](double value) {
        m_settings.quality = value;
        refresh();
    });
    // The effect sits on the container, so the slider and its number fade as one. The widget takes
    // ownership of the effect.
    m_qualityFade = new QGraphicsOpacityEffect(m_qualityControls);
    m_qualityControls->setGraphicsEffect(m_qualityFade);
    const bool lossy = exporting::isLossy(m_settings.format);
    // Starts at the value for the stored format, so the sheet opens with the row already full or
    // dimmed. The callback writes to m_qualityFade, which therefore has to exist first. At the end
    // the order is reversed: members are destroyed before QWidget deletes its children, so the
    // animation goes before the effect.
    m_qualityOpacity = std::make_unique<controls::AnimatedValue>(lossy ? 1.0 : kDisabledOpacity,
                                                                 [this] { m_qualityFade->setOpacity(m_qualityOpacity->value()); });
    // Set by hand for the opening, as a new QGraphicsOpacityEffect starts at Qt's default of 0.7.
    m_qualityFade->setOpacity(m_qualityOpacity->value());
    return m_qualityControls;
}

QWidget* ExportSheet::makeSizeRow()
{
    auto* cell = new QWidget;
    auto* row = rowLayout(cell);
    m_resize = segmented({{false, {}, tr("Original")}, {true, {}, tr("Long edge")}}, m_settings.resize);
    m_longEdge = new QLineEdit(QString::number(m_settings.longEdge));
    // Digits only, read the same in every language: no group separators to misread.
    auto* digits = new QIntValidator(m_longEdge);
    QLocale posix = QLocale::c();
    posix.setNumberOptions(QLocale::RejectGroupSeparator);
    digits->setLocale(posix);
    m_longEdge->setValidator(digits);
    m_longEdge->setFixedWidth(qRound(points(64)));
    m_longEdge->setAlignment(Qt::AlignRight);
    m_pixels = new QLabel(tr("px"));
    row->addWidget(m_resize);
    row->addWidget(m_longEdge);
    row->addWidget(m_pixels);
    row->addStretch();
    connect(m_resize, &FlatSegmented::selectionChanged, this, [this](const QVariant& value) {
        m_settings.resize = value.toBool();
        refresh();
    });
    // textEdited reports typing but not setText(), so the clamped number that exportPhotos()
    // writes into the field does not come back through here.
    connect(m_longEdge, &QLineEdit::textEdited, this, [this](const QString& text) {
        const std::optional<double> pixels = core::readTypedNumber(text.trimmed());
        // Takes whole numbers that fit an int, which keeps the cast defined: 2048 passes, 12.5
        // differs from its truncation 12, and 3000000000 exceeds 2147483647. For refused text
        // m_settings keeps the last good number.
        if (pixels && std::trunc(*pixels) == *pixels && std::abs(*pixels) <= std::numeric_limits<int>::max()) {
            // Stored unclamped, since a number being typed passes through small values: 2048
            // begins as 2, then 20. exportPhotos() brings it into range.
            m_settings.longEdge = static_cast<int>(*pixels);
            refresh();
        }
    });
    return cell;
}

QWidget* ExportSheet::makeBorderRow()
{
    auto* cell = new QWidget;
    auto* row = rowLayout(cell);
    m_border = segmented({{false, {}, tr("None")}, {true, {}, tr("White")}}, m_settings.border,
                         tr("A white margin around the photo, the same width on all four sides, like a print"));
    m_borderSlider = new controls::QuietSlider;
    m_borderSlider->setRange(exporting::ExportSettings::kMinBorderPercent, exporting::ExportSettings::kMaxBorderPercent);
    m_borderSlider->setStep(1);
    m_borderSlider->setValue(m_settings.borderPercent);
    m_borderSlider->setAccessibleName(tr("Border width"));
    m_borderText = valueText(34);
    m_borderText->setToolTip(tr("Of the photo's long edge"));
    row->addWidget(m_border);
    // Stretch 1 against the closing spacer's 0 gives the slider all the spare width while it is
    // visible.
    row->addWidget(m_borderSlider, 1);
    row->addWidget(m_borderText);
    row->addStretch(0); // keeps the choice leading while the slider is hidden
    cell->setMinimumWidth(qRound(points(300)));
    connect(m_border, &FlatSegmented::selectionChanged, this, [this](const QVariant& value) {
        m_settings.border = value.toBool();
        refresh();
    });
    connect(m_borderSlider, &controls::QuietSlider::valueChanged, this, [this](double value) {
        m_settings.borderPercent = value;
        refresh();
    });
    return cell;
}

QWidget* ExportSheet::makeMetadataToggle()
{
    auto* cell = new QWidget;
    auto* row = rowLayout(cell);
    m_metadata = new controls::NeutralCheckbox(tr("Include camera info and location"));
    m_metadata->setChecked(m_settings.includeMetadata);
    connect(m_metadata, &controls::NeutralCheckbox::toggled, this,
            [this](bool on) { m_settings.includeMetadata = on; });
    row->addWidget(m_metadata, 0, Qt::AlignVCenter);
    row->addStretch();
    // As tall as the choices, so that its label lines up as theirs do.
    cell->setMinimumHeight(m_format->sizeHint().height());
    return cell;
}

QWidget* ExportSheet::makeDestinationRow()
{
    auto* cell = new QWidget;
    auto* row = rowLayout(cell);
    m_destination = new MiddleElidedLabel;
    m_destination->setTextFormat(Qt::PlainText);
    useSecondaryColour(*m_destination);
    auto* choose = new controls::FlatButton(tr("Choose\u2026"), false, 12);
    // The label takes the width the button leaves and shortens its text to fit.
    row->addWidget(m_destination, 1);
    row->addWidget(choose);
    cell->setMinimumWidth(qRound(points(320)));
    connect(choose, &QAbstractButton::clicked, this, [this] { chooseFolder(); });
    return cell;
}

QLayout* ExportSheet::makeButtonRow()
{
    // The Export button's pill sits a button's gap from Cancel, not that plus its glow.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // Needs kGlowPoints to be no more than 10: a Qt box layout treats a negative spacing as unset
    // and falls back to the style's own.
    row->setSpacing(qRound(points(10) - points(controls::ExportButton::kGlowPoints)));
    m_cancel = new controls::FlatButton(tr("Cancel"), false, 12);
    // The count is fixed when the sheet is built, like the heading.
    const QString exportTitle = m_photos.size() == 1 ? tr("Export") : tr("Export %1").arg(m_photos.size());
    m_export = new BoltExportButton(exportTitle);
    row->addStretch();
    row->addWidget(m_cancel);
    row->addWidget(m_export);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { cancel(); });
    connect(m_export, &QAbstractButton::clicked, this, [this] { exportPhotos(); });
    return row;
}

// Runs from m_settings to the controls and may be called at any time after the layout is built. It
// leaves the sliders, the choices and the long edge field alone, because it is called from their
// own handlers and would otherwise overwrite text while it is being typed.
void ExportSheet::refresh()
{
    const bool lossy = exporting::isLossy(m_settings.format);
    m_sizeHint->setText(m_settings.sizeHint(kMegapixelsForHint));
    // A lossless format shows a dash in place of the number. m_settings.quality is kept, so the
    // number returns when a lossy format is chosen again.
    m_qualityText->setText(lossy ? QString::number(static_cast<int>(m_settings.quality)) : QStringLiteral("\u2014"));
    m_qualityControls->setEnabled(lossy);
    const double opacity = lossy ? 1.0 : kDisabledOpacity;
    // refresh() also runs for each slider step and accepted keystroke, so a fade is started only
    // when its goal changes. Going from lossy to lossless aims at 0.35; the next refresh finds
    // that target already set and lets the fade run on.
    if (m_qualityOpacity->target() != opacity)
        m_qualityOpacity->animateTo(opacity, controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds));
    // Hiding these controls leaves the long edge and border width in m_settings, so switching the
    // choice back shows the earlier values.
    m_longEdge->setVisible(m_settings.resize);
    m_pixels->setVisible(m_settings.resize);
    m_borderSlider->setVisible(m_settings.border);
    m_borderText->setVisible(m_settings.border);
    m_borderText->setText(QStringLiteral("%1%").arg(wholePercent(m_settings.borderPercent)));
    // The label's text may begin with "~" and is for display; code that needs the real path must
    // read m_settings.destination.
    m_destination->setText(abbreviatedHomePath(QString::fromStdString(m_settings.destination)));
}

// The value at this moment, which during a fade is not yet the target.
double ExportSheet::qualityOpacity() const { return m_qualityOpacity->value(); }

// Gives one item for each photo, in the order given and with duplicates kept. Recipes are looked
// up by the photo's url.
std::vector<exporting::ExportItem> ExportSheet::exportItems(const std::vector<core::Photo>& photos,
                                                            const library::LibraryStore& library)
{
    std::vector<exporting::ExportItem> items;
    items.reserve(photos.size());
    for (const core::Photo& photo : photos) {
        const auto edit = library.edits().find(photo.url);
        items.push_back({photo, edit != library.edits().end() ? edit->second : core::Adjustments{}});
    }
    return items;
}

// Does not test for a run in progress itself: the button is disabled during one and
// returnPressed() checks, so a new caller has to check as well.
void ExportSheet::exportPhotos()
{
    // Clamped before saving and starting, so that the field, the stored settings and the run agree
    // on one number.
    m_settings.longEdge = std::clamp(m_settings.longEdge, exporting::ExportSettings::kMinLongEdge,
                                     exporting::ExportSettings::kMaxLongEdge);
    m_longEdge->setText(QString::number(m_settings.longEdge));
    exporting::ExportSettings::save(m_store, m_settings);
    // A file replaced under its name since the sheet opened is taken in first, and the editor
    // shows it: what is exported is what the screen shows.
    m_photos = m_library.catchUpWithFiles(m_photos);
    // Covers the photos of the library's folders, not just those being exported, and is read after
    // the library has caught up with the files. The exporter gets these paths along with the
    // settings, which may ask for existing files to be replaced.
    const auto sources = exporting::sourcePathSet(m_library.photosByFolder());
    m_exporter.start(exportItems(m_photos, m_library), m_settings, std::set<std::string>(sources.begin(), sources.end()));
    // Must stay last: clearing the request closes the sheet, so nothing after it should count on
    // the sheet's members.
    m_library.setExportRequest(std::nullopt);
}

// Clearing the request is the whole of it; the edits in m_settings go with the sheet.
void ExportSheet::cancel() { m_library.setExportRequest(std::nullopt); }

void ExportSheet::chooseFolder()
{
    // The chooser may answer after the sheet has been destroyed. QPointer turns null then, where a
    // captured `this` would dangle.
    m_chooseFolder(this, QString::fromStdString(m_settings.destination), [self = QPointer<ExportSheet>(this)](const QString& folder) {
        if (!self)
            return;
        self->m_settings.destination = folder.toStdString();
        self->refresh();
    });
}

void ExportSheet::returnPressed()
{
    if (!m_exporter.running())
        exportPhotos();
}

void ExportSheet::keyPressEvent(QKeyEvent* event)
{
    // Keys a focused field passes on arrive here as they would at the panel keys.
    switch (event->key()) {
    // Key_Enter is the one on the numeric keypad. Returning without the base class leaves the
    // event accepted, so it goes no further.
    case Qt::Key_Return:
    case Qt::Key_Enter: returnPressed(); return;
    case Qt::Key_Escape: cancel(); return;
    // QWidget ignores keys it has no use for, which passes them on to the parent.
    default: QWidget::keyPressEvent(event);
    }
}

} // namespace export_views
