#pragma once
// The DSP binary's inline display: the plug-in's response curve, small, for a host's mixer
// strip, drawn in the look the bundle's binding gives (LV2CurveLook).
//
// Two threads meet here, and share nothing but the plug-in's parameter values and whether the
// host's bypass switch has the plug-in in circuit (atomics):
//  - run (the audio thread) only notices that a parameter or the host's switch moved since it
//    last looked and then asks the host to render; it compares a value per parameter,
//    allocates nothing and takes no lock;
//  - render (the host's thread for it, in Ardour the GUI thread) measures the response through
//    the binding and draws it, and keeps both: the curve for the parameter values, the rate and
//    the width it was measured at, the image for those and its height, so that a render with
//    nothing changed returns the same image at once.
//
// The image is as wide as the host offers (up to kMaxSide) and half as high, or as high as the
// host allows if that is less. Column x shows the response at
// lowestHz * (highestHz / lowestHz)^((x + 0.5) / width), and a level of L dB lies
// height * (dbSpan - L) / (2 dbSpan) pixels below the top edge. Frequencies from half the
// sample rate up are not measured: the curve ends there. While the host bypasses the plug-in
// the curve is drawn in the look's bypassed colour, as hosts grey out what is out of circuit.

#include "IPluginBase.h"
#include "LV2Binding.h"
#include "LV2InlineDisplayExtension.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace iplug {

class LV2InlineDisplay
{
public:
  // The largest side of the image: a host that offers more gets this.
  static constexpr int kMaxSide = 2048;

  // queue: the host's queue_draw feature, or nullptr when it gives none. The values the plug-in
  // holds now count as already drawn.
  LV2InlineDisplay(const LV2CurveLook& look, const IPluginBase& plug, const LV2InlineDisplayQueue* queue);

  // The audio thread, from run: asks the host to render if a parameter or the host's switch
  // moved. valuesMayHaveMoved: false when nothing can have changed a parameter since the last
  // notice (they are then not read).
  void Notice(const IPluginBase& plug, bool valuesMayHaveMoved, bool hostEnabled);

  // The host's render call: the picture for the plug-in as it stands, or nullptr when the host
  // offers no room.
  const LV2InlineDisplayImage* Render(const IPluginBase& plug, double sampleRate, uint32_t maxWidth,
                                      uint32_t maxHeight);

  // The size of the image for what the host offers (0 x 0 when it offers no room).
  static void ImageSize(uint32_t maxWidth, uint32_t maxHeight, int& width, int& height);

private:
  // The curve's level per column, measured for mCurveValues (NaN where it is not measured).
  void Measure(double sampleRate, int width);
  void Draw(int width, int height, bool hostEnabled);

  const LV2CurveLook& mLook;
  const LV2InlineDisplayQueue* mQueue;

  std::vector<double> mNoticed; // the audio thread's own
  std::atomic<bool> mHostEnabled{true};

  // The render thread's own.
  std::vector<double> mValues;      // the values of the render under way
  std::vector<double> mCurveValues; // what the curve was measured for
  double mCurveRate = 0.0;
  std::vector<double> mCurveDb;     // one value a column
  bool mDrawn = false;              // whether mImage shows the curve at its own size
  bool mDrawnEnabled = true;        // and in which colour
  std::vector<uint32_t> mPixels;
  LV2InlineDisplayImage mImage{};
};

} // namespace iplug
