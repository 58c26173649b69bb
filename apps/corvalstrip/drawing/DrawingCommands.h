#pragma once
// The drawing library's side of Drawing.h: the functions its table gives the program.

#include "Drawing.h"

namespace corvalstrip::app {

int RunSnapshot(const SnapshotOptions& options);
int RunEditor(const EditorCommandOptions& options);

} // namespace corvalstrip::app
