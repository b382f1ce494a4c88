#pragma once

#include <string>

namespace pipeline {

/// Why a RAW file could not be opened or developed. Every LibRaw failure, every file we do not
/// develop and every size beyond our caps ends here; the user sees one sentence, the log the
/// detail (path, sizes, LibRaw's message).
struct RawError {
    enum class Kind {
        unreadable,  ///< missing, unreadable, or not a RAW file LibRaw recognises
        unsupported, ///< a RAW layout we do not develop (not a 2 × 2 Bayer mosaic)
        tooLarge,    ///< dimensions beyond the caps, checked before any pixel buffer exists
        corrupt,     ///< LibRaw rejected the data or the data ended early
    };

    Kind kind = Kind::corrupt;
    std::string detail;

    std::string userText() const { return "The file couldn't be read."; }

    /// What was wrong, in a few words that follow the file's name.
    std::string cause() const
    {
        switch (kind) {
        case Kind::unreadable: return "not a RAW file this app can read";
        case Kind::unsupported: return "unsupported RAW layout: not a 2 \u00D7 2 colour mosaic";
        case Kind::tooLarge: return "too large to develop";
        case Kind::corrupt: break;
        }
        return "the RAW data is damaged or ends early";
    }
};

} // namespace pipeline
