#include "IPlugAAX.h"

namespace iplug {

IPlugAAX::IPlugAAX(const InstanceInfo& info, const Config& config)
  : IPlugAPIBase(config)
  , IPlugProcessor(config)
{
  (void)info;
}

IPlugAAX::~IPlugAAX() = default;

int IPlugAAX::RestoreStateChunk(const uint8_t* data, int size)
{
  IByteChunk chunk;
  if (data && size > 0)
    chunk.PutBytes(data, size);
  const int pos = UnserializeState(chunk, 0);
  for (int i = 0; i < NParams(); ++i)
    InformHostOfParamChange(i, GetParam(i)->GetNormalized());
  OnRestoreState();
  return pos;
}

} // namespace iplug
