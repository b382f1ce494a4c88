/*
 * Chooses the caption under a grid cell from the store's scope and sort key, and builds the text
 * keys by which a caller can tell that the scope or the meaning of captions has changed. The
 * edited scope is settled first, so the sort key does not matter there.
 */
#include "browser/GridCaption.h"

#include "library/grid/CaptionText.h"

#include <QLocale>

namespace browser {

std::optional<QString> gridCaption(const library::LibraryStore& store, const core::Photo& photo)
{
    if (store.scope().kind == library::Scope::Kind::edited) {
        const auto date = store.editDates().find(photo.url);
        return date == store.editDates().end() ? QStringLiteral("Edit date unknown")
                                               : *library::editedCaptionText(date->second);
    }
    const auto meta = store.meta().find(photo.url);
    const bool hasMeta = meta != store.meta().end();
    switch (store.sortOrder().key) {
    case core::SortKey::dateTaken:
        // Without metadata, or with metadata lacking a date taken, the file's modification date
        // stands in.
        return library::captionDateText(hasMeta && meta->second.taken ? *meta->second.taken : photo.modified);
    case core::SortKey::modified:
        return library::captionDateText(photo.modified);
    case core::SortKey::created:
        return library::captionDateText(photo.created);
    case core::SortKey::name: {
        if (!hasMeta)
            return std::nullopt;
        // A null edit means the photo has none recorded.
        const auto edit = store.edits().find(photo.url);
        return library::photoDimensionsText(meta->second, edit == store.edits().end() ? nullptr : &edit->second);
    }
    case core::SortKey::size:
        // One decimal in units of 1000: 1,500,000 bytes reads as 1.5 MB, in the locale's own
        // format.
        return QLocale().formattedDataSize(photo.fileSize, 1, QLocale::DataSizeSIFormat);
    }
    return std::nullopt;
}

QString scopeKey(const library::LibraryStore& store)
{
    const library::Scope& scope = store.scope();
    // The number holds no colon, so the first colon always ends it and different scopes cannot run
    // together.
    return QString::number(int(scope.kind)) + u':' + QString::fromStdString(scope.folder.string());
}

QString captionKey(const library::LibraryStore& store)
{
    return scopeKey(store) + u'-' + QString::fromUtf8(core::rawValue(store.sortOrder().key));
}

} // namespace browser
