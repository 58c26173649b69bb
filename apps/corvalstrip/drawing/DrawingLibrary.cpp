// The drawing library's one exported function: the table of what it draws.

#include "DrawingCommands.h"
#include "ResponsePng.h"

extern "C" __attribute__((visibility("default"))) const corvalstrip::app::DrawingFunctions* CorvalstripDrawingFunctions()
{
  static constexpr corvalstrip::app::DrawingFunctions kFunctions{
    corvalstrip::app::RunSnapshot,
    corvalstrip::app::RunEditor,
    corvalstrip::app::response::ChartsPng,
  };
  return &kFunctions;
}
