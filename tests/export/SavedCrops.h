#pragma once

// Crops of an export a person can look at, enlarged without smoothing, in the build's artifacts
// folder (the test target defines VELLOMARINE_ARTIFACTS_DIR).

#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

namespace export_tests {

/// Saves `crop` of `image`, `factor` times enlarged, as artifacts/<name>.png.
inline void saveCrop(const QString& name, const QImage& image, QRect crop, int factor)
{
    QDir().mkpath(VELLOMARINE_ARTIFACTS_DIR);
    EXPECT_TRUE(image.copy(crop)
                    .scaled(crop.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    .save(QStringLiteral(VELLOMARINE_ARTIFACTS_DIR "/") + name + ".png"));
}

} // namespace export_tests
