/*
 * Prepares search text and tests it token by token. parseQuery folds and splits what was typed and
 * flags the states a token may name; matchesQuery uses the flags to decide which states to ask
 * for, then passes each token to acceptsToken until one fails. The photo's text must be folded the
 * same way, as the substring test compares bytes.
 */
#include "library/grid/SearchQuery.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace library {

namespace {

constexpr std::size_t kMinStateWordLength = 3;
constexpr std::string_view kEdited = "edited";
constexpr std::array<std::string_view, 3> kFavoriteWords{"favorite", "favourite", "heart"};

/// Whether `token` is a prefix of `word`, long enough to stand for it.
bool beginsWord(std::string_view word, std::string_view token)
{
    return token.size() >= kMinStateWordLength && word.starts_with(token);
}

bool beginsFavoriteWord(std::string_view token)
{
    for (std::string_view word : kFavoriteWords) {
        if (beginsWord(word, token))
            return true;
    }
    return false;
}

// Token length counts characters; multi-byte UTF-8 letters count once.
std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    // Continuation bytes look like 10xxxxxx and are skipped: "ж" is D0 B6 and counts once.
    for (const char byte : text)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

} // namespace

std::string foldedForSearch(const QString& text)
{
    // Decomposing splits "é" into "e" and a mark the loop can drop; left composed, it would stay.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar character : decomposed) {
        if (character.category() != QChar::Mark_NonSpacing)
            kept.append(character);
    }
    return kept.toCaseFolded().toStdString();
}

SearchQuery parseQuery(const QString& text)
{
    SearchQuery query;
    const QString folded = QString::fromStdString(foldedForSearch(text));
    for (const QString& piece : folded.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        std::string token = piece.toStdString();
        if (characterCount(token) >= kMinStateWordLength) {
            query.wantsEdited = query.wantsEdited || kEdited.starts_with(token);
            query.wantsFavorite = query.wantsFavorite || beginsFavoriteWord(token);
        }
        // A state word is kept as a token too, so "heart" still finds that text in a photo.
        query.tokens.push_back(std::move(token));
    }
    return query;
}

namespace detail {

bool acceptsToken(std::string_view text, std::string_view token, bool edited, bool favorite)
{
    if (text.find(token) != std::string_view::npos)
        return true;
    // Needed for the next test: "edited" starts with "e", so one letter would match every edited
    // photo.
    if (characterCount(token) < kMinStateWordLength)
        return false;
    if (edited && kEdited.starts_with(token))
        return true;
    return favorite && beginsFavoriteWord(token);
}

} // namespace detail

} // namespace library
