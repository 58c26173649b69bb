/*
 * Assembles one render's argument vector: the fixed arguments first, then the optional preset,
 * then one --set pair per setting in the order given.
 */
#include "RenderCommand.h"

namespace corvalstrip::lv2::test {

std::vector<std::string> RenderCommand(const std::string& program, const std::string& in, const std::string& out,
                                       int block, const std::vector<Setting>& settings, const char* preset)
{
  std::vector<std::string> args = {program, "render", in, out, "--block", std::to_string(block), "--no-compensate",
                                   "--quiet"};
  if (preset)
    args.insert(args.end(), {"--preset", preset});
  // Param 0 with value "3" becomes "--set", "1=3".
  for (const Setting& s : settings)
    args.insert(args.end(), {"--set", std::to_string(s.param + 1) + "=" + s.value});
  return args;
}

} // namespace corvalstrip::lv2::test
