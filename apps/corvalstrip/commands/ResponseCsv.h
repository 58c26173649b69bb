#pragma once
// The response command's numbers as CSV: the magnitude and phase of each curve by frequency, or
// the preamp's harmonics by curve and input level.

#include "HarmonicSweep.h"
#include "ResponseCharts.h"

#include <array>
#include <string>
#include <vector>

namespace corvalstrip::app::response {

// frequency_hz, then magnitude_db and phase_deg of each curve (prefixed with its label when
// there are several), and hp_db, lf_db, mf_db and hf_db when its sections' own curves were
// measured, one row per frequency.
std::string ResponseCsv(const std::vector<analysis::ResponseCurve>& curves);
// One row per curve and input level: the levels in and out, each harmonic in dBc, then the
// THD of them in percent.
std::string HarmonicsCsv(const std::array<analysis::HarmonicSweep, 2>& sweeps);

} // namespace corvalstrip::app::response
