// The response command's numbers as CSV: a row per frequency with each curve's magnitude and
// phase, or a row per preamp curve and input level with each harmonic; fields quoted as needed.

#include "ResponseCsv.h"

#include "ResponseText.h"

#include <algorithm>
#include <cmath>

namespace corvalstrip::app::response {

using analysis::ResponseCurve;

namespace {

// A CSV field, quoted when it has to be.
std::string CsvField(const std::string& s)
{
  if (s.find_first_of(",\"\n\r") == std::string::npos)
    return s;
  std::string out = "\"";
  for (char c : s)
    out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// "hp" for "HP".
std::string Lower(std::string s)
{
  for (char& c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

} // namespace

// frequency_hz, then magnitude_db and phase_deg of each curve (prefixed with its label when
// there are several), and its sections' own curves when they were measured.
std::string ResponseCsv(const std::vector<ResponseCurve>& curves)
{
  const auto measured = [](const analysis::SectionLine& s, const ResponseCurve& c) {
    return !s.db.empty() && s.db.size() == c.points.size();
  };
  std::string csv = "frequency_hz";
  for (const ResponseCurve& c : curves)
  {
    const std::string prefix = curves.size() > 1 ? c.label + " " : "";
    csv += "," + CsvField(prefix + "magnitude_db") + "," + CsvField(prefix + "phase_deg");
    for (const analysis::SectionLine& s : c.sections)
      if (measured(s, c))
        csv += "," + CsvField(prefix + Lower(s.tag) + "_db");
  }
  csv += "\n";
  const size_t rows = curves.empty() ? 0 : curves.front().points.size();
  for (size_t i = 0; i < rows; ++i)
  {
    csv += Number("%.6g", curves.front().points[i].frequency);
    for (const ResponseCurve& c : curves)
    {
      csv += "," + Number("%.4f", c.points[i].magnitudeDb) + "," + Number("%.3f", c.points[i].phaseDegrees);
      for (const analysis::SectionLine& s : c.sections)
        if (measured(s, c))
          csv += "," + Number("%.4f", s.db[i]);
    }
    csv += "\n";
  }
  return csv;
}

// One row per curve and input level: the levels in and out, each harmonic in dBc, then the
// THD of them in percent.
std::string HarmonicsCsv(const std::array<analysis::HarmonicSweep, 2>& sweeps)
{
  size_t harmonics = 0;
  for (const auto& sweep : sweeps)
    for (const auto& l : sweep.levels)
      harmonics = std::max(harmonics, l.harmonicsDbc.size());
  std::string csv = "mic_pre,tone_hz,input_dbfs,fundamental_dbfs";
  for (size_t h = 0; h < harmonics; ++h)
    csv += ",h" + std::to_string(h + 2) + "_dbc";
  csv += ",thd_percent\n";
  for (int m = 0; m < 2; ++m)
    for (const auto& l : sweeps[static_cast<size_t>(m)].levels)
    {
      csv += std::to_string(m) + "," + Number("%.6g", sweeps[static_cast<size_t>(m)].frequency) + "," + Number("%.1f", l.inputDbfs) + "," +
             Number("%.4f", l.fundamentalDbfs);
      for (size_t h = 0; h < harmonics; ++h)
        csv += "," + (h < l.harmonicsDbc.size() && !std::isnan(l.harmonicsDbc[h]) ? Number("%.2f", l.harmonicsDbc[h])
                                                                                  : std::string());
      const double thd = analysis::ThdPercent(l);
      csv += "," + (std::isnan(thd) ? std::string() : Number("%.6g", thd)) + "\n";
    }
  return csv;
}

} // namespace corvalstrip::app::response
