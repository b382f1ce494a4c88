/*
 * Joins Make and Model into one display name, without repeating a brand the Model already carries.
 */
#include "library/metadata/CameraName.h"

#include <QRegularExpression>
#include <QString>

namespace library {

std::optional<std::string> cameraName(const std::optional<std::string>& make,
                                      const std::optional<std::string>& model)
{
    if (!make)
        return model;
    if (!model)
        return make;
    const QString makeText = QString::fromStdString(*make);
    static const QRegularExpression separators(QStringLiteral("[ ,]"));
    const QStringList pieces = makeText.split(separators, Qt::SkipEmptyParts);
    // A Make of nothing but separators, such as ", ", leaves no pieces; the whole text then serves
    // as the brand.
    const QString brand = pieces.isEmpty() ? makeText : pieces.first();
    const QString modelText = QString::fromStdString(*model);
    if (modelText.toLower().startsWith(brand.toLower()))
        return model;
    return (brand + u' ' + modelText).toStdString();
}

} // namespace library
