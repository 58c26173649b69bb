// The exported entry functions, linked here with a stand-in library whose functions record
// their arguments and either answer or throw, so that every entry can be seen to pass its
// arguments on, return the library's result and turn any exception into 0x8000FFFF.

#include "AAXLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
// Declared by hand with C linkage, so the names stay plain. The linker matches such names without
// checking parameter types, so these seven signatures must be kept equal to the definitions.
ACFRESULT ACFRegisterPlugin(AAX_IHost*, AAX_IPluginDefinition**);
ACFRESULT ACFRegisterComponent(AAX_IHost*, uint32_t, void**);
ACFRESULT ACFGetClassFactory(AAX_IHost*, const AAX_UID*, const AAX_UID*, void**);
ACFRESULT ACFCanUnloadNow(AAX_IHost*);
ACFRESULT ACFStartup(AAX_IHost*);
ACFRESULT ACFShutdown(AAX_IHost*);
ACFRESULT ACFGetSDKVersion(uint64_t*);
}

namespace {

// What the stand-in library does when called: 0 answers with the result, 1 throws a standard
// exception, 2 an integer, 3 bad_alloc.
int gMode = 0;
// Returned by Answer in mode 0. SetUp leaves it alone, so a test that compares results sets it
// itself.
ACFRESULT gResult = 0;
// One text per library call, in call order: a word for the function, then its arguments.
std::vector<std::string> gCalls;

// Records before it answers or throws, so a throwing call still leaves its entry and the tests can
// count it.
ACFRESULT Answer(const std::string& call)
{
  gCalls.push_back(call);
  switch (gMode)
  {
    case 1: throw std::runtime_error("library failure");
    // An int is not derived from std::exception, so a handler for that base class does not catch
    // it; a catch-all does.
    case 2: throw 42;
    case 3: throw std::bad_alloc();
    default: return gResult;
  }
}

// Writes the address as a decimal number: 0x1000 becomes "4096", so a startup with kHost is
// recorded as "startup 4096".
std::string P(const void* p)
{
  return std::to_string(reinterpret_cast<uintptr_t>(p));
}

} // namespace

// The seven library functions stand outside the anonymous namespace because they need external
// linkage for the entry functions to link against them.
ACFRESULT AAXRegisterPlugin(AAX_IHost* host, AAX_IPluginDefinition** definition)
{
  return Answer("register " + P(host) + " " + P(definition));
}
ACFRESULT AAXRegisterComponent(AAX_IHost* host, uint32_t index, void** component)
{
  return Answer("component " + P(host) + " " + std::to_string(index) + " " + P(component));
}
ACFRESULT AAXGetClassFactory(AAX_IHost* host, const AAX_UID* classID, const AAX_UID* interfaceID, void** factory)
{
  return Answer("factory " + P(host) + " " + P(classID) + " " + P(interfaceID) + " " + P(factory));
}
ACFRESULT AAXCanUnloadNow(AAX_IHost* host)
{
  return Answer("unload " + P(host));
}
ACFRESULT AAXStartup(AAX_IHost* host)
{
  return Answer("startup " + P(host));
}
ACFRESULT AAXShutdown(AAX_IHost* host)
{
  return Answer("shutdown " + P(host));
}
ACFRESULT AAXGetSDKVersion(uint64_t* version)
{
  return Answer("version " + P(version));
}

namespace {

// Made-up addresses that are printed but not dereferenced here. All six differ, so swapped
// arguments change the recorded text.
AAX_IHost* const kHost = reinterpret_cast<AAX_IHost*>(0x1000);
AAX_IPluginDefinition** const kDefinition = reinterpret_cast<AAX_IPluginDefinition**>(0x2000);
void** const kOut = reinterpret_cast<void**>(0x3000);
const AAX_UID* const kClass = reinterpret_cast<const AAX_UID*>(0x4000);
const AAX_UID* const kInterface = reinterpret_cast<const AAX_UID*>(0x5000);
uint64_t* const kVersion = reinterpret_cast<uint64_t*>(0x6000);

struct EntryCase
{
  const char* name;
  std::function<ACFRESULT()> call;
  std::string expectedCall;
};

void PrintTo(const EntryCase& c, std::ostream* os)
{
  *os << c.name;
}

// Defined after the pointer constants because objects in one source file are initialised in order
// of definition, and the expected texts are built from those constants.
const std::vector<EntryCase> kEntries = {
  {"ACFRegisterPlugin", [] { return ACFRegisterPlugin(kHost, kDefinition); }, "register " + P(kHost) + " " + P(kDefinition)},
  {"ACFRegisterComponent", [] { return ACFRegisterComponent(kHost, 7, kOut); },
   "component " + P(kHost) + " 7 " + P(kOut)},
  {"ACFGetClassFactory", [] { return ACFGetClassFactory(kHost, kClass, kInterface, kOut); },
   "factory " + P(kHost) + " " + P(kClass) + " " + P(kInterface) + " " + P(kOut)},
  {"ACFCanUnloadNow", [] { return ACFCanUnloadNow(kHost); }, "unload " + P(kHost)},
  {"ACFStartup", [] { return ACFStartup(kHost); }, "startup " + P(kHost)},
  {"ACFShutdown", [] { return ACFShutdown(kHost); }, "shutdown " + P(kHost)},
  {"ACFGetSDKVersion", [] { return ACFGetSDKVersion(kVersion); }, "version " + P(kVersion)},
};

class EntryPoints : public testing::TestWithParam<EntryCase>
{
protected:
  // The globals outlive a test: a mode left at 3 by the exception test would otherwise make the
  // next test's calls throw.
  void SetUp() override
  {
    gCalls.clear();
    gMode = 0;
  }
};

TEST_P(EntryPoints, PassesItsArgumentsAndReturnsTheLibrarysResult)
{
  const EntryCase& c = GetParam();
  // Several different codes show that an entry hands the result through and does not fold it into
  // one success and one failure value.
  for (ACFRESULT result : {ACF_OK, ACF_FALSE, ACF_E_NOINTERFACE, AAX_ERROR_INVALID_CHUNK_ID})
  {
    gResult = result;
    gCalls.clear();
    EXPECT_EQ(c.call(), result);
    EXPECT_EQ(gCalls, std::vector<std::string>{c.expectedCall});
  }
}

TEST_P(EntryPoints, TurnsEveryExceptionIntoUnexpected)
{
  const EntryCase& c = GetParam();
  for (int mode : {1, 2, 3})
  {
    gMode = mode;
    gCalls.clear();
    // Starts at a value that fails the comparison below, so a call that throws past the entry
    // cannot pass it.
    ACFRESULT result = 0;
    EXPECT_NO_THROW(result = c.call()) << "exception kind " << mode;
    // The cast compares the 32-bit pattern, whatever the sign of ACFRESULT.
    EXPECT_EQ(static_cast<uint32_t>(result), 0x8000FFFFu) << "exception kind " << mode;
    EXPECT_EQ(gCalls.size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(All, EntryPoints, testing::ValuesIn(kEntries),
                         [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

} // namespace
