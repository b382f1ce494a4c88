#include "library/SearchText.h"

#include <QString>

namespace library {

std::string photoSearchText(const core::Photo& photo, const core::PhotoMeta* meta)
{
    QString text = QString::fromStdString(photo.url.filename().string());
    if (meta != nullptr) {
        if (meta->camera)
            text += u' ' + QString::fromStdString(*meta->camera);
        if (meta->lens)
            text += u' ' + QString::fromStdString(*meta->lens);
        if (meta->taken)
            text += u' ' + core::searchDateText(*meta->taken);
    }
    return text.toLower().toStdString();
}

} // namespace library
