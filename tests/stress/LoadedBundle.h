#pragma once
// The built AAX bundle, loaded and registered once for the whole test program, as a host loads
// it when it starts.

#include "AAXHostSimulator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline std::shared_ptr<aaxhost::Bundle> LoadedBundle()
{
  static std::shared_ptr<aaxhost::Bundle> bundle = [] {
    std::string error;
    std::shared_ptr<aaxhost::Bundle> b = aaxhost::Bundle::Load(CORVALSTRIP_AAX_BUNDLE_DIR, error);
    EXPECT_TRUE(b) << error;
    if (b)
    {
      EXPECT_EQ(b->Register(), ACF_OK);
    }
    return b;
  }();
  return bundle;
}
