/*
 * Holds the fixed lists of symbol names offered as icons and filters them through a check that the
 * caller supplies. The lists themselves stay untouched: each call asks the check again and builds
 * a new result, so nothing is remembered between calls.
 */
#include "profile/IconCatalogue.h"

namespace profile {

namespace {

// Built on first use and kept for the rest of the program, so the returned reference stays valid.
// The order here is the order of the filtered results.
const std::vector<IconCategory>& allCategories()
{
    static const std::vector<IconCategory> categories{
        {QStringLiteral("Cameras & gear"),
         {"camera.fill", "camera.aperture", "camera.macro", "camera.filters", "viewfinder", "film", "film.stack",
          "photo.on.rectangle.angled", "binoculars.fill", "scope", "eye.fill", "lightbulb.fill"}},
        {QStringLiteral("Light & sky"),
         {"sun.max.fill", "sunrise.fill", "sunset.fill", "sun.horizon.fill", "moon.stars.fill", "moon.fill", "sparkles",
          "cloud.sun.fill", "cloud.fog.fill", "cloud.bolt.fill", "snowflake", "rainbow"}},
        {QStringLiteral("Nature"),
         {"leaf.fill", "tree.fill", "mountain.2.fill", "water.waves", "drop.fill", "flame.fill", "wind",
          "globe.europe.africa.fill"}},
        {QStringLiteral("Places & travel"),
         {"figure.hiking", "tent.fill", "map.fill", "airplane", "car.fill", "bicycle", "sailboat.fill", "tram.fill",
          "building.2.fill", "building.columns.fill", "house.fill", "signpost.right.fill"}},
        {QStringLiteral("Animals"),
         {"cat.fill", "dog.fill", "bird.fill", "hare.fill", "tortoise.fill", "fish.fill", "ladybug.fill", "ant.fill",
          "lizard.fill", "pawprint.fill", "teddybear.fill"}},
        {QStringLiteral("Things you love"),
         {"heart.fill", "star.fill", "crown.fill", "bolt.fill", "music.note", "headphones", "cup.and.saucer.fill",
          "paintpalette.fill", "book.fill", "gift.fill", "balloon.fill", "gamecontroller.fill"}},
    };
    return categories;
}

// Asks once per symbol. The check must hold a callable, as calling an empty `std::function`
// throws.
QStringList known(const QStringList& symbols, const SymbolCheck& knows)
{
    QStringList kept;
    for (const QString& symbol : symbols) {
        if (knows(symbol))
            kept.push_back(symbol);
    }
    return kept;
}

} // namespace

std::vector<IconCategory> knownIconCategories(const SymbolCheck& knows)
{
    std::vector<IconCategory> categories;
    // Gives one result per table entry, even with no symbols left, so a category's position does
    // not depend on the check.
    for (const IconCategory& category : allCategories())
        categories.push_back({category.title, known(category.symbols, knows)});
    return categories;
}

// Each of these names also appears in the categories above; one added only here would have no
// counterpart in the full catalogue.
QStringList knownWelcomeIcons(const SymbolCheck& knows)
{
    return known({"camera.aperture", "sunset.fill", "mountain.2.fill", "leaf.fill", "moon.stars.fill", "figure.hiking",
                  "cat.fill", "dog.fill"},
                 knows);
}

// The fallback is returned without being checked itself, so the result may still be a symbol that
// `knows` rejects. Only the returned name differs; the icon passed in is not changed.
QString shownIcon(const QString& icon, const SymbolCheck& knows)
{
    return knows(icon) ? icon : QStringLiteral("camera.fill");
}

} // namespace profile
