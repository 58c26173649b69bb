#pragma once
// The host library's effect-parameters base, as far as the wrapper builds on it.

namespace iplug {

class AAX_CIPlugParameters
{
public:
  AAX_CIPlugParameters() = default;
  virtual ~AAX_CIPlugParameters() = default;
  AAX_CIPlugParameters(const AAX_CIPlugParameters&) = delete;
  AAX_CIPlugParameters& operator=(const AAX_CIPlugParameters&) = delete;
};

} // namespace iplug
