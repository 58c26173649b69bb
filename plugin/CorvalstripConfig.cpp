/*
 * Builds the configuration record that the plug-in's constructor passes to its base, and fills the
 * delegate's parameters from the rows of kParamTable. The constructor calls DeclareParams before
 * its first OnParamChange pass, which derives the settings from the values declared here.
 */
#include "CorvalstripConfig.h"

#include "EditorPlacement.h"
#include "IEditorDelegate.h"
#include "ParamTable.h"

namespace corvalstrip {

iplug::Config MakeConfig()
{
  iplug::Config c;
  c.nParams = kNumParams;
  c.nPresets = 1;
  c.channelIOStr = "1-1 2-2";
  c.pluginName = "Corvalstrip";
  c.productName = "Corvalstrip";
  c.mfrName = "Hollowmerecraft";
  c.vendorVersion = 0x00070000;
  // The first character lands in the highest byte: 'C', 'v', 's', '1' are 0x43, 0x76, 0x73, 0x31,
  // giving 0x43767331.
  c.uniqueID = iplug::FourCC("Cvs1");
  c.mfrID = iplug::FourCC("Hwmc");
  c.latency = 0;
  c.plugDoesChunks = true;
  c.plugHasUI = true;
  c.plugHostResize = false;
  // The panel's size, and half and twice that.
  c.plugWidth = kPanelWidth;
  c.plugHeight = kPanelHeight;
  c.plugMinWidth = kPanelWidth / 2;
  c.plugMinHeight = kPanelHeight / 2;
  c.plugMaxWidth = 2 * kPanelWidth;
  c.plugMaxHeight = 2 * kPanelHeight;
  c.bundleID = "com.hollowmerecraft.corvalstrip";
  c.aaxPluginNameStr = "Corvalstrip";
  c.aaxMfrStr = "Hollowmere Craft";
  c.aaxCategory = 1;
  c.aaxTypeIDs = "IEF1, IEF2";
  c.aaxTypeIDsAudioSuite = "IEA1, IEA2";
  return c;
}

void DeclareParams(iplug::IEditorDelegate& delegate)
{
  for (int i = 0; i < kNumParams; ++i)
  {
    const ParamSpec& row = kParamTable[static_cast<size_t>(i)];
    iplug::IParam* param = delegate.GetParam(i);
    // A missing parameter ends the whole loop, so later rows stay undeclared too.
    if (!param)
      return;
    // Integer rows use neither the row's step nor its label, and the casts drop any fraction.
    if (row.isInt)
      param->InitInt(row.name, static_cast<int>(row.defaultValue), static_cast<int>(row.min),
                     static_cast<int>(row.max), "", iplug::IParam::kFlagsNone, "");
    else
      param->InitDouble(row.name, row.defaultValue, row.min, row.max, row.step, row.label,
                        iplug::IParam::kFlagsNone, "", iplug::IParam::ShapeLinear{}, iplug::IParam::kUnitCustom);
    // Text t goes with value t, counted from 0.
    for (int t = 0; t < row.nTexts; ++t)
      param->SetDisplayText(t, row.texts[static_cast<size_t>(t)]);
  }
}

} // namespace corvalstrip
