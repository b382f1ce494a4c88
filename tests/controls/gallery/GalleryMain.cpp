// The controls gallery: a picture of the whole kit, light and dark, for a person to look at.
//   controls_gallery <output folder>
#include "Gallery.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: controls_gallery <output folder>\n");
        return 2;
    }
    QApplication application(argc, argv);
    const QStringList written = gallery::renderGallery(QString::fromLocal8Bit(argv[1]));
    for (const QString& file : written)
        std::printf("%s\n", qPrintable(file));
    return written.isEmpty() ? 1 : 0;
}
