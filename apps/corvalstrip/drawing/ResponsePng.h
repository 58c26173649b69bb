#pragma once
// The response command's charts as a PNG file: the charts one under the other, their texts in
// the editor's font (or a common one on the system).

#include "Chart.h"

#include <string>
#include <vector>

namespace corvalstrip::app::response {

// The figures one under the other, each width x height, as the bytes of a PNG file.
bool ChartsPng(const std::vector<analysis::Figure>& figures, int width, int height, std::string& png,
               std::string& error);

} // namespace corvalstrip::app::response
