#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace core {

// Texts in settings are bytes (paths on Linux are: a folder on an old card may be named in
// Latin-1), while a JSON file holds only UTF-8. The stored form keeps both:
//
//  - A text that is valid UTF-8 is stored as it is, as files of earlier builds hold it.
//  - Any other text is stored escaped: the character U+0000, then the text with every byte that
//    is not part of a valid UTF-8 sequence, and every "%", written as "%" and two upper-case hex
//    digits. "/photos/caf\xE9" (Latin-1) is stored as "\u0000/photos/caf%E9".
//
// No path can hold U+0000, so no plain text is taken for an escaped one; the odd valid text that
// itself begins with U+0000 is escaped as well, so that every text reads back byte for byte.

/// The stored form of `text`.
std::string storedText(std::string_view text);
/// The text whose stored form is `stored`. Plain texts come back unchanged; in an escaped text,
/// a "%" not followed by two hex digits (a hand edit) is kept as it is.
std::string textFromStored(std::string_view stored);

/// `value` with every text in it, object keys included, in its stored form.
nlohmann::json withStoredTexts(const nlohmann::json& value);
/// `value` with every text in it, object keys included, read back from its stored form.
nlohmann::json withTextsFromStored(const nlohmann::json& value);

} // namespace core
