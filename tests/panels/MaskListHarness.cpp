/*
 * Keeps a column of mask rows, with shape rows under the selected mask, in step with an editor
 * model. The model's signals for the edit, the selected mask and the selected shape all lead to
 * sync(), which compares the ids with those of the last build. If they differ it calls rebuild()
 * to make new rows, and either way it then pushes the current state into the rows. Replaced rows
 * are deleted later, so advance() also has to deliver deferred deletions.
 */
#include "MaskListHarness.h"

#include "TestClock.h"
#include "controls/AppearanceStyle.h"
#include "controls/Palette.h"
#include "panels/MaskRow.h"
#include "panels/RowBackground.h"
#include "panels/ShapeRow.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include <algorithm>

namespace panels_testing {

core::LocalMask maskNamed(const std::string& name, int shapes)
{
    core::LocalMask mask;
    mask.name = name;
    // The shapes are default-constructed; 0 leaves a mask without shapes for a test to fill.
    mask.components.resize(static_cast<std::size_t>(shapes));
    return mask;
}

MaskListHarness::MaskListHarness(std::vector<core::LocalMask> masks)
{
    editor.advance(TestClock::nextStart() - editor.clock.now()); // after every earlier test's time
    editor.model->showPhoto(editor.at(0));
    editor.model->status().setImageSize({6000, 4000});
    editor.model->status().setMasking(true);
    core::Adjustments edit;
    edit.masks = std::move(masks);
    // The edit is set before the signals are connected, so the constructor has to call sync()
    // itself further down.
    editor.model->adjust().setValue(edit);

    host = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(host.get());
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    list = new QWidget(host.get());
    new QVBoxLayout(list);
    list->layout()->setContentsMargins(0, 0, 0, 0);
    list->layout()->setSpacing(2);
    // Both highlights must exist before the first sync(), since rebuild() hands them to the rows.
    // They are children of the list but not in its layout, so emptying the layout leaves them
    // alone.
    maskHighlight = new panels::RowHighlight(panels::MaskRow::kSelectionOpacity, list);
    shapeHighlight = new panels::RowHighlight(panels::ShapeRow::kSelectionOpacity, list);
    column->addWidget(list);
    extras = new QWidget(host.get());
    new QVBoxLayout(extras);
    extras->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(extras);
    column->addStretch(1);
    host->resize(292, 420);

    // The host is the context object of these connections, so they end with it and a later model
    // signal cannot reach sync() when the rows are gone.
    QObject::connect(&editor.model->adjust(), &editor::AdjustmentsModel::valueChanged, host.get(), [this] { sync(); });
    QObject::connect(&editor.model->masks(), &editor::MaskState::selectedChanged, host.get(), [this] { sync(); });
    QObject::connect(&editor.model->masks(), &editor::MaskState::componentChanged, host.get(), [this] { sync(); });
    sync();
    host->show();
    advance(0.5);
}

MaskListHarness::~MaskListHarness()
{
    // The rows hold on to the editor's model, so they must go while the editor is still alive.
    host.reset();
    advance(1);
    TestClock::reached(editor.clock.now() + 200); // the editor harness settles 100 s more
}

void MaskListHarness::advance(double seconds)
{
    // Posted work first (rows a layout shows later), so that what it starts runs in this time.
    QCoreApplication::sendPostedEvents();
    editor.tick(seconds);
    QCoreApplication::sendPostedEvents();
    // Without a running event loop, Qt delivers deferred deletions only when they are requested by
    // type, so the plain call above leaves them in the queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // rows a rebuild let go
    QCoreApplication::processEvents();
}

void MaskListHarness::sync()
{
    const auto& edit = masks();
    const auto selected = editor.model->masks().selected();
    std::vector<core::Uuid> maskIds;
    for (const core::LocalMask& mask : edit)
        maskIds.push_back(mask.id);
    std::vector<core::Uuid> shapeIds;
    // The id is wrapped in an optional to compare with the selection; with nothing selected no
    // mask matches and the search gives end().
    const auto open = std::ranges::find(edit, selected, [](const core::LocalMask& mask) {
        return std::optional(mask.id);
    });
    if (open != edit.end()) {
        for (const core::MaskComponent& shape : open->components)
            shapeIds.push_back(shape.id);
    }
    // The selection is compared as well, because two masks without shapes have equal shape id
    // lists and yet the shape column must move from one to the other.
    if (maskIds != m_maskIds || shapeIds != m_shapeIds || selected != m_shapesOf) {
        m_maskIds = maskIds;
        m_shapeIds = shapeIds;
        // Stored before the rebuild, which reads it to decide where the shape column goes.
        m_shapesOf = selected;
        rebuild();
    }
    // Rows and masks share their order and number here: either the ids were unchanged or the rows
    // have just been rebuilt.
    for (std::size_t i = 0; i < maskRows.size(); ++i)
        maskRows[i]->setMask(edit[i], edit[i].id == selected, edit[i].id == renaming);
    if (open == edit.end())
        return;
    const auto shape = editor.model->masks().component();
    for (std::size_t i = 0; i < shapeRows.size(); ++i)
        shapeRows[i]->setShape(open->components[i], i == 0, open->components[i].id == shape);
}

void MaskListHarness::rebuild()
{
    // Later: the rebuild may run inside one of the rows' own actions.
    for (QWidget* row : maskRows) {
        // Deletion waits for a later event, so the old row is hidden now to keep it from showing
        // among the new ones.
        row->hide();
        row->deleteLater();
    }
    for (QWidget* row : shapeRows) {
        row->hide();
        row->deleteLater();
    }
    maskRows.clear();
    shapeRows.clear();
    auto* layout = static_cast<QVBoxLayout*>(list->layout());
    // takeAt() passes ownership of the layout item, not of its widget. The mask rows were dealt
    // with above, so of the widgets only the shape container, known by its object name, is
    // released here.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && widget->objectName() == QLatin1String("shapes")) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const core::LocalMask& mask : masks()) {
        // The row's callback runs long after this loop, so it captures a copy of the id and not a
        // reference into the edit.
        const core::Uuid id = mask.id;
        auto* row = new panels::MaskRow(*editor.model, mask, maskHighlight, [this, id](bool on) {
            renaming = on ? std::optional(id) : std::nullopt;
            sync();
        }, list);
        maskRows.push_back(row);
        layout->addWidget(row);
        if (id != m_shapesOf)
            continue;
        auto* shapes = new QWidget(list);
        shapes->setObjectName(QStringLiteral("shapes"));
        auto* shapeColumn = new QVBoxLayout(shapes);
        shapeColumn->setContentsMargins(12, 6, 0, 8);
        shapeColumn->setSpacing(2);
        for (std::size_t i = 0; i < mask.components.size(); ++i) {
            auto* shapeRow = new panels::ShapeRow(*editor.model, mask.components[i], i == 0, shapeHighlight, shapes);
            shapeRows.push_back(shapeRow);
            shapeColumn->addWidget(shapeRow);
        }
        layout->addWidget(shapes);
    }
}

QImage MaskListHarness::screenshot(const QString& name, bool dark)
{
    host->setAutoFillBackground(true);
    controls::testing::showInAppearance(*host, dark ? controls::Appearance::dark : controls::Appearance::light);
    advance(1);
    return controls::testing::saveScreenshot(*host, name);
}

} // namespace panels_testing
