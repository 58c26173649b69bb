// Host automation and state restores run on other threads than the editor. The editor follows
// them through its per-frame poll of the parameters' atomic values; the thread sanitizer build
// runs this to show there is no data race.

#include "EditorFixture.h"
#include "IByteChunk.h"

#include <atomic>
#include <thread>

using namespace graphics_test;

namespace {

TEST(EditorThreads, HostAutomationAndRestoresWhileTheEditorDrawsAndIsDragged)
{
  Editor e;
  IGraphics& g = e.Open();
  std::atomic<bool> done{false};

  std::thread host([&] {
    for (int i = 0; i < 3000; ++i)
    {
      e.plug.SetParameterValue(kSeven, (i % 7) / 6.0);
      e.plug.SetParameterValue(kSwitch, i % 2);
      if (i % 100 == 0)
      {
        // A restore: the editor words, then values stored directly.
        iplug::IByteChunk chunk;
        const int32_t w = 248, h = 662;
        const float s = i % 200 == 0 ? 1.5f : 1.0f;
        chunk.Put(&w);
        chunk.Put(&h);
        chunk.Put(&s);
        e.plug.UnserializeEditorState(chunk, 0);
        e.plug.GetParam(kFive)->Set(i % 5);
        iplug::IByteChunk saved;
        e.plug.SerializeEditorState(saved);
      }
    }
    done.store(true);
  });

  // The editor's thread: frames, and a user dragging the gain knob up and down meanwhile.
  int frames = 0;
  while (!done.load() || frames < 10)
  {
    e.Press(e.gain);
    e.Drag(e.gain, 8, frames % 2 ? 1.0f : -1.0f);
    g.OnFrame();
    e.Release(e.gain);
    g.OnFrame();
    ++frames;
  }
  host.join();
  g.OnFrame();

  for (IControl* c : {static_cast<IControl*>(e.seven), static_cast<IControl*>(e.plain),
                      static_cast<IControl*>(e.five), static_cast<IControl*>(e.gain)})
    EXPECT_EQ(c->GetValue(), e.plug.GetParam(c->GetParamIdx())->GetNormalized());
  EXPECT_EQ(g.GetDrawScale(), e.plug.GetEditorScale());
}

} // namespace
