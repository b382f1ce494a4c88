#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace library {

/// `text` made case- and diacritic-insensitive without a locale: decomposed (NFD), non-spacing
/// marks dropped, case folded; UTF-8. "Émile" becomes "emile". Any thread.
std::string foldedForSearch(const QString& text);

/// The search field's text, parsed. Two queries are equal when their tokens are.
struct SearchQuery {
    std::vector<std::string> tokens; ///< folded words, in order
    bool wantsEdited = false;        ///< a token of 3+ characters begins "edited"
    bool wantsFavorite = false;      ///< a token of 3+ characters begins "favorite", "favourite" or "heart"

    bool isEmpty() const { return tokens.empty(); }
    friend bool operator==(const SearchQuery& a, const SearchQuery& b) { return a.tokens == b.tokens; }
};

SearchQuery parseQuery(const QString& text);

/// Whether a photo whose folded search text is `text` matches every token: as a substring, or
/// (tokens of 3+ characters) as the start of "edited" for an edited photo or of "favorite",
/// "favourite", "heart" for a favourite. `isEdited` and `isFavorite` are the photo's state, asked
/// for only when the query wants it.
template <typename IsEdited, typename IsFavorite>
bool matchesQuery(std::string_view text, const SearchQuery& query, IsEdited isEdited, IsFavorite isFavorite);

namespace detail {
bool acceptsToken(std::string_view text, std::string_view token, bool edited, bool favorite);
}

template <typename IsEdited, typename IsFavorite>
bool matchesQuery(std::string_view text, const SearchQuery& query, IsEdited isEdited, IsFavorite isFavorite)
{
    const bool edited = query.wantsEdited && isEdited();
    const bool favorite = query.wantsFavorite && isFavorite();
    for (const std::string& token : query.tokens) {
        if (!detail::acceptsToken(text, token, edited, favorite))
            return false;
    }
    return true;
}

} // namespace library
