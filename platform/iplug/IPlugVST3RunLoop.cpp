#include "platform/iplug/IPlugVST3RunLoop.h"

#include "platform/iplug/IPlugAPIBase.h"

using namespace Steinberg;
using namespace Steinberg::Linux;

namespace iplug
{
// The object the host calls back. It has its own reference count: a host may hold it beyond the
// plug-in's life, so it reaches the plug-in only while the link is attached.
class IPlugVST3RunLoop::TimerHandler final : public ITimerHandler
{
public:
  explicit TimerHandler(IPlugAPIBase& owner) : plugin(&owner) {}

  // Main thread: the host's timer.
  void PLUGIN_API onTimer() override
  {
    if (plugin)
      plugin->OnMainThreadTick();
  }

  // Main thread: no host call reaches the plug-in after this.
  void Detach() { plugin = nullptr; }

  tresult PLUGIN_API queryInterface(const TUID interfaceId, void** obj) override
  {
    if (!obj || !interfaceId)
      return kInvalidArgument;
    if (QueryInterfaceAs<FUnknown>(interfaceId, static_cast<FUnknown*>(this), obj) ||
        QueryInterfaceAs<ITimerHandler>(interfaceId, static_cast<ITimerHandler*>(this), obj))
      return kResultOk;
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return refCount.AddRef(); }
  uint32 PLUGIN_API release() override
  {
    const uint32 remaining = refCount.Release();
    if (remaining == 0)
      delete this;
    return remaining;
  }

private:
  ~TimerHandler() = default;

  AtomicRefCount refCount;
  IPlugAPIBase* plugin;
};

IPlugVST3RunLoop::~IPlugVST3RunLoop()
{
  Stop();
}

bool IPlugVST3RunLoop::Start(FUnknown* context, IPlugAPIBase& plugin, int periodMs)
{
  Stop();
  void* obj = nullptr;
  if (!context || context->queryInterface(IRunLoop::iid, &obj) != kResultOk || !obj)
    return false;
  auto* loop = static_cast<IRunLoop*>(obj);
  auto* timer = new TimerHandler(plugin);
  if (loop->registerTimer(timer, static_cast<TimerInterval>(periodMs)) != kResultOk)
  {
    timer->Detach();
    timer->release();
    loop->release();
    return false;
  }
  runLoop = loop;
  handler = timer;
  return true;
}

void IPlugVST3RunLoop::Stop()
{
  if (!runLoop)
    return;
  handler->Detach();
  runLoop->unregisterTimer(handler);
  handler->release();
  handler = nullptr;
  runLoop->release();
  runLoop = nullptr;
}
} // namespace iplug
