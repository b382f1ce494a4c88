#include "SheetExport.h"
#include "ShellWindow.h"
#include "controls/FlatSegmented.h"
#include "controls/QuietSlider.h"
#include "export_views/ExportSheet.h"
#include "library/LibraryStore.h"
#include "support/TestData.h"

#include <QImageReader>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

void choose(controls::FlatSegmented& choice, const QVariant& value)
{
    for (int i = 0; choice.selection() != value; ++i)
        choice.choose(i);
}

} // namespace

// A user exports with a long edge and a white border from the real window: the file's long side,
// border included, is the long edge they typed, and its short side keeps the photo's aspect.
TEST(ExportLongEdgeShell, TheWrittenLongSideIsTheLongEdgeTypedWithAnyBorder)
{
    controls::testing::VirtualTime time;
    const std::string name = "pentax_ist_d"; // 1536 × 1024
    app_testing::ShellWindow w(std::vector<std::string>{name + ".jpg"});
    auto& library = w.shell().library();
    ASSERT_EQ(library.visible().size(), 1u);
    library.select({library.visible().front().url}, library.visible().front().url);
    w.focusGrid();

    struct Case {
        int longEdge;
        int borderPercent;
        QSize written;
    };
    // 1200 with 1 %: a picture of 1176 × 784 in a 12-pixel frame (not 1201 × 809).
    for (const Case c : {Case{1200, 1, {1200, 808}}, Case{1000, 13, {1000, 736}}}) {
        SCOPED_TRACE(testing::Message() << c.longEdge << " px, " << c.borderPercent << " %");
        const fs::path out = w.photos().parent_path() / ("Exports " + std::to_string(c.longEdge));
        app_testing::exportThroughTheSheet(
            w, time, exporting::ExportFormat::jpeg, out, QStringLiteral("export-long-edge-%1").arg(c.longEdge),
            [&](export_views::ExportSheet& sheet) {
                choose(sheet.resizeChoice(), true);
                QLineEdit& field = sheet.longEdgeField();
                field.setFocus(Qt::OtherFocusReason);
                field.selectAll();
                QTest::keyClicks(&field, QString::number(c.longEdge));
                choose(sheet.borderChoice(), true);
                sheet.borderSlider().setValue(c.borderPercent);
            });
        const fs::path file = out / (name + ".jpg");
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(QImageReader(QString::fromStdString(file.string())).size(), c.written);
    }
}
