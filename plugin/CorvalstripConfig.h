#pragma once
// What the strip tells its framework about itself before any signal path exists: the
// configuration record, the eleven parameters declared on a delegate's parameter objects, and
// the installation of the editor (its factory and layout). The plug-in's constructor uses all
// three; an editor that runs apart from the signal path (a format's UI binary) uses them too.

#include "IPlugStructs.h"

namespace iplug {
class IEditorDelegate;
class IPlugAPIBase;
} // namespace iplug

namespace corvalstrip {

// The configuration record the plug-in hands to its base.
iplug::Config MakeConfig();

// Declares the parameters of the table on the delegate's parameter objects, in index order:
// names, ranges, defaults, steps, labels and display texts.
void DeclareParams(iplug::IEditorDelegate& delegate);

// Installs the editor factory and layout function in the plug-in base (the plug-in, or an
// editor-side base that holds its configuration and parameters). A binary built with the
// editor (CorvalstripLayout.cpp) installs them; one built without (CorvalstripNoEditor.cpp)
// installs nothing, and no editor opens.
void InstallEditor(iplug::IPlugAPIBase& plug);

} // namespace corvalstrip
