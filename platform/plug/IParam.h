#pragma once
// A host-visible parameter: its definition (name, range, step, label, display texts) and its
// current value in the parameter's own units, stored atomically so that host, editor and
// audio threads may read and write it at once.

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace iplug {

class IParam
{
public:
  enum EType
  {
    kTypeNone,
    kTypeBool,
    kTypeInt,
    kTypeEnum,
    kTypeDouble,
  };

  enum EFlags
  {
    kFlagsNone = 0,
    kFlagCannotAutomate = 1 << 0,
    kFlagStepped = 1 << 1,
    kFlagNegateDisplay = 1 << 2,
    kFlagSignDisplay = 1 << 3,
    kFlagMeta = 1 << 4,
  };

  enum EParamUnit
  {
    kUnitPercentage,
    kUnitSeconds,
    kUnitMilliseconds,
    kUnitSamples,
    kUnitDB,
    kUnitLinearGain,
    kUnitPan,
    kUnitPhase,
    kUnitDegrees,
    kUnitMeters,
    kUnitRate,
    kUnitRatio,
    kUnitFrequency,
    kUnitOctaves,
    kUnitCents,
    kUnitAbsCents,
    kUnitSemitones,
    kUnitMIDINote,
    kUnitMIDICtrlNum,
    kUnitBPM,
    kUnitBeats,
    kUnitCustom,
  };

  // The only shape this layer offers: normalised values map linearly onto the range.
  struct ShapeLinear
  {
  };

  using DisplayFunc = std::function<void(double value, std::string& display)>;

  IParam() = default;
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // Integer parameter: stepped by 1, flagged stepped, linear, custom unit.
  void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "",
               int flags = kFlagsNone, const char* group = "");

  // Continuous parameter; the step sets the display precision (and the rounding if stepped).
  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", int flags = kFlagsNone, const char* group = "",
                  const ShapeLinear& shape = ShapeLinear{}, EParamUnit unit = kUnitCustom,
                  DisplayFunc displayFunc = nullptr);

  // Names one value of the parameter (an integer position of a selector).
  void SetDisplayText(double value, const char* text);

  // Current value, in the parameter's own units.
  double Value() const { return mValue.load(std::memory_order_relaxed); }

  // Stores v rounded to the step (if stepped) and clamped into [min, max].
  void Set(double v) { mValue.store(Constrain(v), std::memory_order_relaxed); }
  // Stores v as given, with one atomic exchange; returns the value it replaced.
  double Exchange(double v) { return mValue.exchange(v, std::memory_order_relaxed); }

  // Rounds to the nearest multiple of the step (halves away from zero) if stepped, then clamps.
  double Constrain(double v) const;

  // n = (v - min) / (max - min), clamped into [0, 1].
  double ToNormalized(double v) const;
  // min + n (max - min), rounded to the step if stepped, then clamped.
  double FromNormalized(double n) const;
  double GetNormalized() const { return ToNormalized(Value()); }
  void SetNormalized(double n) { Set(FromNormalized(n)); }

  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  const char* GetGroup() const { return mGroup.c_str(); }
  EType Type() const { return mType; }
  EParamUnit Unit() const { return mUnit; }
  int GetFlags() const { return mFlags; }
  bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
  bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
  double GetStep() const { return mStep; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  // Decimal places of the display: those of the step (0 for integers).
  int GetDisplayPrecision() const { return mDisplayPrecision; }

  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  // The text that names exactly this value, or nullptr.
  const char* GetDisplayText(double value) const;
  // The value that the text names, if one does.
  bool MapDisplayText(const std::string& text, double& value) const;
  const std::pair<double, std::string>& GetDisplayTextAtIdx(int idx) const { return mDisplayTexts[idx]; }

  // The value as the editor shows it: its display text where one names it, else the number
  // with the display precision (no label).
  void GetDisplay(double value, std::string& display, bool withDisplayText = true) const;
  void GetDisplay(std::string& display, bool withDisplayText = true) const { GetDisplay(Value(), display, withDisplayText); }

private:
  void InitCommon(EType type, const char* name, double defaultVal, double minVal, double maxVal,
                  double step, const char* label, int flags, const char* group, EParamUnit unit);

  EType mType = kTypeNone;
  std::string mName;
  std::string mLabel;
  std::string mGroup;
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mFlags = kFlagsNone;
  EParamUnit mUnit = kUnitCustom;
  int mDisplayPrecision = 0;
  DisplayFunc mDisplayFunc;
  std::vector<std::pair<double, std::string>> mDisplayTexts;
  std::atomic<double> mValue{0.0};
  static_assert(std::atomic<double>::is_always_lock_free);
};

} // namespace iplug
