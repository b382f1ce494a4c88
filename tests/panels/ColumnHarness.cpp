/*
 * Builds an inspector on a fake editor with a photo open, moves virtual time and Qt's event queue
 * on together in advance(), and ends by reporting to the shared test clock how far it got.
 */
#include "ColumnHarness.h"

#include "controls/AppearanceStyle.h"
#include "controls/Palette.h"
#include "TestClock.h"

#include <QCoreApplication>

namespace panels_testing {

ColumnHarness::ColumnHarness()
{
    editor.advance(TestClock::nextStart() - editor.clock.now()); // after every earlier test's time
    editor.model->showPhoto(editor.at(0));
    inspector = std::make_unique<panels::Inspector>(*editor.model);
    inspector->resize(static_cast<int>(panels::Inspector::kWidthPoints), 1100);
    inspector->show();
    advance(0.5);
}

void ColumnHarness::advance(double seconds)
{
    editor.tick(seconds);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

ColumnHarness::~ColumnHarness()
{
    // The inspector was built on the editor's model, so it goes first, and the second that follows
    // runs whatever work it left pending.
    inspector.reset();
    advance(1);
    TestClock::reached(editor.clock.now() + 200); // the editor harness settles 100 s more
}

QImage ColumnHarness::screenshot(const QString& name, bool dark)
{
    inspector->setAutoFillBackground(true);
    controls::testing::showInAppearance(*inspector, dark ? controls::Appearance::dark : controls::Appearance::light);
    advance(1);
    return controls::testing::saveScreenshot(*inspector, name);
}

} // namespace panels_testing
