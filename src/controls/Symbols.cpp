#include "controls/Symbols.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

// Outside any namespace: the resource initialiser is a global function.
static void initSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace controls {
namespace {

Q_LOGGING_CATEGORY(lcSymbols, "vellomarine.controls.symbols")

QString resourcePath(const QString& name)
{
    static const bool initialised = (initSymbolResources(), true);
    (void)initialised;
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}

QSvgRenderer* rendererFor(const QString& name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto found = cache.find(name);
    if (found != cache.end())
        return found.value().get();
    auto renderer = std::make_shared<QSvgRenderer>(resourcePath(name));
    if (!renderer->isValid()) {
        qCWarning(lcSymbols) << "no glyph for symbol" << name;
        renderer.reset();
    }
    cache.insert(name, renderer);
    return renderer.get();
}

} // namespace

bool hasSymbol(const QString& name)
{
    // A question, not a drawing: an unmapped name is an answer here, not a fault to log.
    return QFile::exists(resourcePath(name)) && rendererFor(name) != nullptr;
}

void paintSymbol(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color)
{
    QSvgRenderer* renderer = rendererFor(name);
    if (!renderer || rect.isEmpty())
        return;
    QSizeF size = renderer->defaultSize();
    size.scale(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
    // Tint by drawing the glyph as a mask: render to a device-pixel image, then fill through it.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal scale = ratio * std::hypot(painter.transform().m11(), painter.transform().m12());
    QImage glyph(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    if (glyph.isNull())
        return;
    glyph.fill(Qt::transparent);
    {
        QPainter glyphPainter(&glyph);
        renderer->render(&glyphPainter, QRectF(QPointF(0, 0), glyph.size()));
        glyphPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        glyphPainter.fillRect(glyph.rect(), color);
    }
    glyph.setDevicePixelRatio(scale);
    painter.drawImage(target, glyph);
}

} // namespace controls
