#pragma once
// A parameter as the host knows it: its host ID, name, kind, number of steps, type, whether it
// may be automated, how a normalised value maps onto the parameter's own value, and how that
// value is displayed. The current normalised value is an atomic, read from any thread.

#include "AAXInterface.h"

#include <atomic>
#include <string>

class AAX_CParameter
{
public:
  struct Definition
  {
    std::string id;
    std::string name;
    AAX_EParameterValueKind kind = AAX_eParameterValueKind_Double;
    double min = 0.0; // integer and double kinds: the value range, mapped linearly
    double max = 1.0;
    double defaultNormalized = 0.0;
    int32_t steps = 128;
    AAX_EParameterType type = AAX_eParameterType_Continuous;
    bool automatable = true;
    int precision = 2;     // double kind: decimals shown
    std::string label;     // integer and double kinds: shown after the number
    std::string offText;   // boolean kind: shown for false
    std::string onText;    // boolean kind: shown for true
  };

  explicit AAX_CParameter(Definition definition);

  const std::string& GetID() const { return mDef.id; }
  const std::string& GetName() const { return mDef.name; }
  AAX_EParameterValueKind GetKind() const { return mDef.kind; }
  int32_t GetNumberOfSteps() const { return mDef.steps; }
  AAX_EParameterType GetType() const { return mDef.type; }
  bool Automatable() const { return mDef.automatable; }
  double GetDefaultNormalized() const { return mDef.defaultNormalized; }

  double GetNormalized() const { return mNormalized.load(std::memory_order_relaxed); }
  // Stores n clamped into [0, 1] (not a number: 0).
  void SetNormalized(double n);

  // The parameter's own value for a normalised one: boolean 0 or 1 (true from 0.5 up), integer
  // min + n (max - min) rounded to the nearest whole number, double min + n (max - min).
  double ValueFromNormalized(double n) const;
  // The text the host shows for a normalised value: boolean the on or off text; integer the
  // whole number then the label; double the number with the precision's decimals then the label.
  std::string ValueString(double n) const;

private:
  Definition mDef;
  std::atomic<double> mNormalized;
};
