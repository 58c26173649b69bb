#pragma once
// The small value types of the graphics layer: colours, rectangles, text styles, blends,
// mouse modifiers, and the constants the editor layout uses.

#include <cstdint>
#include <functional>

namespace iplug::igraphics {

class IControl;

// Runs with the control whose value the user has just changed.
using IActionFunction = std::function<void(IControl*)>;

inline constexpr int kNoParameter = -1;
inline constexpr int kNoValIdx = -1;
inline constexpr int kNoTag = -1;

// A colour: alpha, red, green and blue, each 0-255.
struct IColor
{
  int A = 255;
  int R = 0;
  int G = 0;
  int B = 0;

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b)
    : A(a), R(r), G(g), B(b)
  {
  }
  constexpr bool operator==(const IColor&) const = default;
};

inline constexpr IColor COLOR_TRANSLUCENT{10, 0, 0, 0};
inline constexpr IColor COLOR_BLACK{255, 0, 0, 0};
inline constexpr IColor COLOR_WHITE{255, 255, 255, 255};
inline constexpr IColor COLOR_RED{255, 255, 0, 0};
inline constexpr IColor COLOR_BLUE{255, 0, 0, 255};
inline constexpr IColor COLOR_GREEN{255, 0, 255, 0};
inline constexpr IColor COLOR_YELLOW{255, 255, 255, 0};

enum class EAlign
{
  Near,
  Center,
  Far,
};

enum class EVAlign
{
  Top,
  Middle,
  Bottom,
};

// Which way a knob is dragged.
enum class EDirection
{
  Vertical = 0,
  Horizontal = 1,
};

// What the corner handle changes: the draw scale, or the layout's size.
enum class EUIResizerMode
{
  Scale = 0,
  Size = 1,
};

enum class EBlend
{
  Default,
};

// How a control's drawing is combined with what lies beneath: here only an opacity.
struct IBlend
{
  EBlend mMethod = EBlend::Default;
  float mWeight = 1.0f;
};

// A text style. The font is named by the identifier it was registered under with LoadFont.
struct IText
{
  static constexpr int kFontNameLength = 64;

  float mSize = 14.0f;
  IColor mFGColor = COLOR_BLACK;
  char mFont[kFontNameLength] = {};
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;
  float mAngle = 0.0f;
  IColor mTextEntryBGColor = COLOR_WHITE;
  IColor mTextEntryFGColor = COLOR_BLACK;

  constexpr IText(float size, const IColor& color, const char* font, EAlign align, EVAlign valign, float angle,
                  const IColor& textEntryBG, const IColor& textEntryFG)
    : mSize(size)
    , mFGColor(color)
    , mAlign(align)
    , mVAlign(valign)
    , mAngle(angle)
    , mTextEntryBGColor(textEntryBG)
    , mTextEntryFGColor(textEntryFG)
  {
    for (int i = 0; font && font[i] != '\0' && i < kFontNameLength - 1; ++i)
      mFont[i] = font[i];
  }
};

inline constexpr IText DEFAULT_TEXT{14.0f, COLOR_BLACK, "Roboto-Regular", EAlign::Center, EVAlign::Middle, 0.0f,
                                    COLOR_WHITE, COLOR_BLACK};

// A rectangle in layout units: left, top, right, bottom.
struct IRECT
{
  float L = 0.0f;
  float T = 0.0f;
  float R = 0.0f;
  float B = 0.0f;

  constexpr IRECT() = default;
  constexpr IRECT(float l, float t, float r, float b)
    : L(l), T(t), R(r), B(b)
  {
  }
  static constexpr IRECT MakeXYWH(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }

  constexpr float W() const { return R - L; }
  constexpr float H() const { return B - T; }
  constexpr float MW() const { return 0.5f * (L + R); }
  constexpr float MH() const { return 0.5f * (T + B); }
  constexpr bool Empty() const { return !(R > L && B > T); }
  // Left and top edges inside, right and bottom outside; an empty rectangle holds nothing.
  constexpr bool Contains(float x, float y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
  // A w x h rectangle with the same centre.
  constexpr IRECT GetCentredInside(float w, float h) const
  {
    return {MW() - 0.5f * w, MH() - 0.5f * h, MW() + 0.5f * w, MH() + 0.5f * h};
  }
  constexpr bool operator==(const IRECT&) const = default;
};

// The mouse buttons and keys held during a mouse event. L: left button; R: right button, or
// the left one with Command; S: Shift; C: Control; A: Option (Alt).
struct IMouseMod
{
  bool L = false;
  bool R = false;
  bool S = false;
  bool C = false;
  bool A = false;
};

// The modifier bits a host's view container receives with a press on a control: Shift 1,
// Control 2, Option 4, Command 8 and secondary button 16 (a right press sets both).
inline uint32_t HostModifierBits(const IMouseMod& mod)
{
  return (mod.S ? 1u : 0u) | (mod.C ? 2u : 0u) | (mod.A ? 4u : 0u) | (mod.R ? 8u | 16u : 0u);
}

// The host's highlight colour codes: 0 red, 1 blue, 2 green, 3 yellow (anything else: red).
inline IColor HostHighlightColor(int code)
{
  switch (code)
  {
    case 1: return COLOR_BLUE;
    case 2: return COLOR_GREEN;
    case 3: return COLOR_YELLOW;
    default: return COLOR_RED;
  }
}

} // namespace iplug::igraphics
