/*
 * Fills the 65536-entry decoding table from the header's double-precision formula; code 0 gives 0
 * and code 65535 gives 1.
 */
#include "export/detail/TransferCurve.h"

namespace exporting::detail {

const std::array<float, 65536>& linearFromCode()
{
    static const std::array<float, 65536> table = [] {
        std::array<float, 65536> values{};
        for (std::size_t code = 0; code < values.size(); ++code)
            values[code] = float(linearFromEncoded(double(code) / 65535));
        return values;
    }();
    return table;
}

} // namespace exporting::detail
