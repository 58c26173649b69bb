#include "IPlugAAX.h"

namespace iplug {

IPlugAAX::IPlugAAX(const InstanceInfo& info, const Config& config)
  : IPlugAPIBase(config)
  , IPlugProcessor(config)
{
  (void)info;
}

IPlugAAX::~IPlugAAX() = default;

} // namespace iplug
