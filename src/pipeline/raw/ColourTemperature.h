#pragma once

namespace pipeline {

/// A CIE 1931 chromaticity.
struct Chromaticity {
    double x = 0;
    double y = 0;
};

/// A light's colour as kelvin and tint. Tint measures the distance from the black-body locus
/// along the isotherm, −3000 per unit of CIE 1960 uv: positive for greenish light, negative
/// for magenta light (a greener light needs a magenta correction, and the reverse).
struct TemperatureTint {
    double kelvin = 6500;
    double tint = 0;
};

/// Correlated colour temperature and tint of a chromaticity by Robertson's isotherms
/// (1667 K … infinity; chromaticities beyond either end are measured against that end's
/// isotherm). Pure, any thread.
TemperatureTint temperatureTintOf(Chromaticity xy);

/// The inverse: the chromaticity of a light of `kelvin` and `tint`. Kelvin outside
/// 1667 … 10⁹ is clamped into the table.
Chromaticity chromaticityOf(TemperatureTint light);

} // namespace pipeline
