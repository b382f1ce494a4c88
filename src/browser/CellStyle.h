#pragma once

namespace browser {

/// The two looks of the photo collection: the library grid, rows of cells with a caption band,
/// and the editor's one-row strip, the pictures filling their cells.
enum class CellStyle { grid, strip };

} // namespace browser
