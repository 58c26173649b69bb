#pragma once
// What the graphics tests share: a temporary folder, filmstrip fixtures drawn with Cairo whose
// every frame is one flat colour naming the strip, the frame and the file's scale (so a drawn
// pixel tells which frame of which file was shown), a clock the tests drive, and a small
// plug-in with parameters shaped like the strip's.

#include "IGraphicsCairo.h"
#include "IPlugAPIBase.h"

#include <cairo.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace graphics_test {

using namespace iplug::igraphics;

// A folder of its own for one test, removed with everything in it afterwards.
class TempDir
{
public:
  TempDir()
  {
    char name[] = "/tmp/corvalstrip-gfx-XXXXXX";
    const char* made = ::mkdtemp(name);
    EXPECT_NE(made, nullptr);
    mPath = made ? made : "/tmp";
  }
  ~TempDir()
  {
    ::nftw(
      mPath.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return mPath; }
  std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
  std::string mPath;
};

// The colour of frame `frame` (1-based) of strip `id` in a file of resolution `scale`.
inline uint32_t MarkerColour(int id, int frame, int scale)
{
  return 0xFF000000u | (static_cast<uint32_t>(frame) << 16) | (static_cast<uint32_t>(scale * 40) << 8) |
         static_cast<uint32_t>(id);
}
inline int MarkerFrame(uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
inline int MarkerScale(uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF) / 40; }
inline int MarkerId(uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }

// Writes a strip of nFrames frames stacked top to bottom, each frameW x frameH layout units,
// at the given resolution scale (the file is scale times larger in pixels).
inline void WriteStrip(const std::string& path, int id, int frameW, int frameH, int nFrames, int scale = 1)
{
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frameW * scale, frameH * nFrames * scale);
  cairo_t* cr = cairo_create(surface);
  for (int f = 0; f < nFrames; ++f)
  {
    const uint32_t c = MarkerColour(id, f + 1, scale);
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
    cairo_rectangle(cr, 0, f * frameH * scale, frameW * scale, frameH * scale);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
  cairo_surface_destroy(surface);
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The drawn pixel (0xAARRGGBB) at a point given in layout units.
inline uint32_t PixelAt(const IGraphics& graphics, float x, float y)
{
  const auto* cairoGraphics = dynamic_cast<const IGraphicsCairo*>(&graphics);
  EXPECT_NE(cairoGraphics, nullptr);
  cairo_surface_t* frame = cairoGraphics ? cairoGraphics->GetFrame() : nullptr;
  if (!frame)
    return 0;
  const double ppu = static_cast<double>(graphics.GetDrawScale()) * graphics.GetScreenScale();
  const int px = static_cast<int>(x * ppu);
  const int py = static_cast<int>(y * ppu);
  if (px < 0 || py < 0 || px >= cairo_image_surface_get_width(frame) || py >= cairo_image_surface_get_height(frame))
    return 0;
  cairo_surface_flush(frame);
  const unsigned char* row = cairo_image_surface_get_data(frame) + py * cairo_image_surface_get_stride(frame);
  return reinterpret_cast<const uint32_t*>(row)[px];
}

// The pixel at the centre of a control, as drawn.
inline uint32_t PixelAtCentre(const IGraphics& graphics, const IControl& control)
{
  return PixelAt(graphics, control.GetRECT().MW(), control.GetRECT().MH());
}

struct ManualClock
{
  std::shared_ptr<double> now = std::make_shared<double>(0.0);
  std::function<double()> Function() const
  {
    auto t = now;
    return [t] { return *t; };
  }
  void Advance(double ms) const { *now += ms; }
  void Set(double ms) const { *now = ms; }
};

// Parameters shaped like the strip's: a gain, selectors of five and seven positions with
// display texts, a plain switch and a switch with display texts.
enum TestParams
{
  kGain = 0,  // -24 .. 24 dB, step 0.1
  kFive,      // 0 .. 4, "OFF" "50Hz" "80Hz" "160Hz" "300Hz"
  kSeven,     // 0 .. 6
  kSwitch,    // 0 .. 1, no texts
  kNamedSwitch, // 0 .. 1, "Oversampling Off" "Oversampling On"
  kNumTestParams
};

inline iplug::Config TestConfig()
{
  iplug::Config c;
  c.nParams = kNumTestParams;
  c.productName = "Graphics Test";
  c.plugHasUI = true;
  c.plugWidth = 248;
  c.plugHeight = 662;
  c.plugMinWidth = 124;
  c.plugMinHeight = 331;
  c.plugMaxWidth = 496;
  c.plugMaxHeight = 1324;
  c.bundleID = "com.example.graphics-test";
  return c;
}

// What the plug-in side saw of the editor, in order.
class TestPlug : public iplug::IPlugAPIBase
{
public:
  TestPlug()
    : IPlugAPIBase(TestConfig())
  {
    GetParam(kGain)->InitDouble("Gain", 0.0, -24.0, 24.0, 0.1, "dB");
    GetParam(kFive)->InitInt("Five", 0, 0, 4);
    const char* five[] = {"OFF", "50Hz", "80Hz", "160Hz", "300Hz"};
    for (int i = 0; i < 5; ++i)
      GetParam(kFive)->SetDisplayText(i, five[i]);
    GetParam(kSeven)->InitInt("Seven", 0, 0, 6);
    GetParam(kSwitch)->InitInt("Switch", 0, 0, 1);
    GetParam(kNamedSwitch)->InitInt("Named", 0, 0, 1);
    GetParam(kNamedSwitch)->SetDisplayText(0, "Oversampling Off");
    GetParam(kNamedSwitch)->SetDisplayText(1, "Oversampling On");
  }

  void InformHostOfParamChange(int idx, double normalized) override
  {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back("send " + std::to_string(idx) + " " + std::to_string(normalized));
    ++sends;
  }
  void BeginInformHostOfParamChange(int idx) override { Log("begin " + std::to_string(idx)); }
  void EndInformHostOfParamChange(int idx) override { Log("end " + std::to_string(idx)); }

  void Log(const std::string& line)
  {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(line);
  }
  std::vector<std::string> Events()
  {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
  void ClearEvents()
  {
    std::lock_guard<std::mutex> lock(mutex);
    events.clear();
    sends = 0;
  }

  std::mutex mutex;
  std::vector<std::string> events;
  int sends = 0;
};

// Installs a factory that makes a Cairo context looking for artwork only in `folder`, with a
// clock the test drives, and a layout the test gives.
inline void InstallEditor(iplug::IGEditorDelegate& plug, const std::string& folder, const ManualClock& clock,
                          std::function<void(IGraphics*)> layout, float screenScale = 1.0f)
{
  auto fn = clock.Function();
  plug.mMakeGraphicsFunc = [&plug, folder, fn, screenScale] {
    IGraphics* g = MakeGraphics(plug, 248, 662, 60, 1.0f);
    g->SetResourcesPath(folder);
    g->SetSharedResourcesPath(folder + "/no-shared-resources");
    g->SetClock(fn);
    g->SetScreenScale(screenScale);
    return g;
  };
  plug.mLayoutFunc = std::move(layout);
}

// A view container that records what the editor asks of the host.
class RecordingHostView : public iplug::IHostViewContainer
{
public:
  bool SetViewSize(int width, int height) override
  {
    sizes.emplace_back(width, height);
    return true;
  }
  bool HandleParameterMouseDown(const char* paramID, uint32_t modifiers) override
  {
    offers.emplace_back(paramID, modifiers);
    return takePresses;
  }

  std::vector<std::pair<int, int>> sizes;
  std::vector<std::pair<std::string, uint32_t>> offers;
  bool takePresses = false;
};

} // namespace graphics_test
