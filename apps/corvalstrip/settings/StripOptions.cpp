/*
 * Parsing fills the members that AddTo binds; Resolve turns them into a StripSetup, and Apply
 * hands that to ApplySetup for one instance. Resolve and Apply are const, so one parse can serve
 * several setups. Apply names mState in its warning, so give it a setup resolved by the same
 * object.
 */
#include "StripOptions.h"

#include "PresetFile.h"
#include "StateFile.h"

#include <cstdio>

namespace corvalstrip::app {

void StripOptions::AddTo(CLI::App& cmd)
{
  cmd.add_option("--state", mState,
                 "Start from a saved state (the 100-byte file of --save-state or `state save --binary`); "
                 "the preset and the single settings apply over it")
    ->type_name("FILE");
  cmd.add_option("--preset", mPreset,
                 "Start from a factory preset (its name, in any case; `corvalstrip state presets` lists them) or "
                 "a preset file; applies over --state, and the single settings over it")
    ->type_name("NAME|FILE");
  mSettings.AddTo(cmd);
}

SetupFault StripOptions::Resolve(StripSetup& setup, std::string& error, size_t* presetSettings) const
{
  // Built locally and moved out only on success, so a fault leaves setup as it was.
  StripSetup resolved;
  if (!mState.empty())
  {
    iplug::IByteChunk chunk;
    if (!ReadStateFile(mState, chunk, error))
      return SetupFault::kFile;
    resolved.state = std::move(chunk);
  }
  // A name that is no factory preset is a file's, whether or not it is there.
  if (!mPreset.empty() && !LoadPreset(mPreset, resolved.settings, error))
    return SetupFault::kFile;
  // Taken before the single settings join: with 8 from the preset and 2 single, this is 8 and the
  // final list holds 10. It is written even if kValue follows.
  if (presetSettings)
    *presetSettings = resolved.settings.size();
  std::vector<Setting> single;
  if (!mSettings.Resolve(single, error))
    return SetupFault::kValue;
  // A parameter in both lists stays twice, the single setting later.
  resolved.settings.insert(resolved.settings.end(), single.begin(), single.end());
  setup = std::move(resolved);
  return SetupFault::kNone;
}

std::string StripOptions::PresetPath() const
{
  return mPreset.empty() || FindFactoryPreset(mPreset) ? std::string() : mPreset;
}

void StripOptions::Apply(iplug::IPluginBase& plug, const StripSetup& setup, const std::string& prefix) const
{
  // The message dereferences setup.state, so a negative result must imply a state is present.
  if (ApplySetup(plug, setup) < 0)
    std::fprintf(stderr, "%swarning: the state file %s ends early (%d bytes); it was restored as far as it goes\n",
                 prefix.c_str(), mState.c_str(), setup.state->Size());
}

std::string StripOptions::OrderHelp()
{
  return "Settings apply in one order, whatever their order here: the state (--state), then the preset "
         "(--preset), then the single settings (--set and the parameter options) in the order given, each over "
         "the one before.";
}

} // namespace corvalstrip::app
