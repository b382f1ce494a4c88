#pragma once

#include <string>

namespace pipeline::io {

/// Why an image file could not be probed or decoded. Every library failure (a corrupt stream, a
/// truncated file, a refused size) ends up here; no decoder crashes, throws or exits on bad input.
struct ImageFileError {
    enum class Kind {
        Unreadable,  ///< the file could not be opened or read
        Unsupported, ///< not an image format or pixel layout we decode
        TooLarge,    ///< dimensions beyond the decoding caps (see ImageLimits.h)
        Corrupt,     ///< the library rejected the data, or the data ended early
    };

    Kind kind = Kind::Corrupt;
    /// For the log: path, sizes and the library's own message.
    std::string detail;
    /// The system's words when it refused to open or read the file ("Permission denied");
    /// empty otherwise.
    std::string systemText = {};

    /// A sentence for the user; the detail stays in the log.
    std::string userText() const
    {
        switch (kind) {
        case Kind::Unreadable: return "The file couldn't be read.";
        case Kind::Unsupported: return "The file isn't an image this app can open.";
        case Kind::TooLarge: return "The image is too large to open.";
        case Kind::Corrupt: break;
        }
        return "The image file is damaged.";
    }

    /// What was wrong, in a few words that follow the file's name.
    std::string cause() const
    {
        switch (kind) {
        case Kind::Unreadable: return systemText.empty() ? "it can't be opened" : systemText;
        case Kind::Unsupported: return "not an image format this app opens";
        case Kind::TooLarge: return "too large to open";
        case Kind::Corrupt: break;
        }
        return "the image data is damaged or ends early";
    }
};

} // namespace pipeline::io
