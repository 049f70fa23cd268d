#pragma once

// The objects a VST 3 host hands to a plug-in: its application context, a component handler, parameter
// change lists, a state stream and attribute lists. Each keeps a real reference count, so that a test
// can tell that a plug-in gave back every reference it took.

#include "platform/vst3/IBStream.h"
#include "platform/vst3/IRunLoop.h"
#include "platform/vst3/Vst/IEditController.h"
#include "platform/vst3/Vst/IHostApplication.h"
#include "platform/vst3/Vst/IMessage.h"
#include "platform/vst3/Vst/IParameterChanges.h"

#include <cstdint>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::vst3host
{
// Reference counting for host objects that live on the host's stack or in its members: the count
// starts at the host's own reference and the object is never deleted through it.
template <class Base> class HostObject : public Base
{
public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** obj) override
  {
    if (!obj)
    {
      return Steinberg::kInvalidArgument;
    }
    if (Steinberg::QueryInterfaceAs<Steinberg::FUnknown>(interfaceId, this, obj) ||
        Steinberg::QueryInterfaceAs<Base>(interfaceId, this, obj))
    {
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return ++refs; }
  Steinberg::uint32 PLUGIN_API release() override { return --refs; }

  // References held by others than the host itself.
  int ForeignReferences() const { return static_cast<int>(refs) - 1; }

private:
  std::atomic<Steinberg::uint32> refs{1};
};

// The interface I of object with a reference the caller owns, or null when object is null or has no I.
template <class I> I* Query(Steinberg::FUnknown* object)
{
  void* obj = nullptr;
  if (!object || object->queryInterface(I::iid, &obj) != Steinberg::kResultOk)
  {
    return nullptr;
  }
  return static_cast<I*>(obj);
}

// The host's run loop on its main thread, on a clock that the host moves: the host advances it (by the
// audio it has rendered, for one) and the timers that fell due in between fire then, in order of their
// due times, each as often as its interval passed. Event handlers are called when their file descriptor
// is readable at RunEvents. Registration takes a reference on the handler, unregistering gives it back,
// and whatever a plug-in leaves registered is given back when the loop ends.
class RunLoop : public HostObject<Steinberg::Linux::IRunLoop>
{
public:
  RunLoop() = default;
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  // Moves the clock to nowMs (never backwards) and fires every timer that falls due up to then. A
  // handler may register or unregister timers, its own included, while it runs. Returns how many fired.
  int AdvanceTo(double nowMs);
  double NowMs() const { return clockMs; }
  // Calls every event handler whose file descriptor is readable now. Returns how many were called.
  int RunEvents();

  // The intervals of the registered timers, in registration order.
  std::vector<Steinberg::Linux::TimerInterval> TimerIntervals() const;
  // Every timer call so far.
  long long TimerCalls() const { return timerCalls; }

private:
  struct Timer
  {
    Steinberg::Linux::ITimerHandler* handler;
    Steinberg::Linux::TimerInterval interval;
    double dueMs;
  };
  struct Event
  {
    Steinberg::Linux::IEventHandler* handler;
    Steinberg::Linux::FileDescriptor fd;
  };

  std::vector<Timer> timers;
  std::vector<Event> events;
  double clockMs = 0.0;
  long long timerCalls = 0;
};

// The application context. Given a run loop, it hands it out on a queryInterface, as hosts on Linux do;
// without one it answers that it has none.
class HostApplication : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
  explicit HostApplication(std::u16string hostName, RunLoop* loop = nullptr)
      : name(std::move(hostName)), runLoop(loop)
  {
  }
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** obj) override;
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 out) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** obj) override;

private:
  std::u16string name;
  RunLoop* runLoop;
};

// Records every call, in order; safe to call from any thread.
class ComponentHandler : public HostObject<Steinberg::Vst::IComponentHandler>
{
public:
  struct Edit
  {
    char kind; // 'b' begin, 'p' perform, 'e' end
    Steinberg::Vst::ParamID id;
    double value;
  };

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  std::vector<Edit> Edits() const;
  std::vector<Steinberg::int32> Restarts() const;

private:
  mutable std::mutex mutex;
  std::vector<Edit> edits;
  std::vector<Steinberg::int32> restarts;
};

class ParamValueQueue final : public HostObject<Steinberg::Vst::IParamValueQueue>
{
public:
  explicit ParamValueQueue(Steinberg::Vst::ParamID paramId) : id(paramId) {}
  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(points.size()); }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         Steinberg::Vst::ParamValue& value) override;
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override;

private:
  Steinberg::Vst::ParamID id;
  std::vector<std::pair<Steinberg::int32, double>> points;
};

// A block's parameter changes. Like real hosts it hands out its queues without adding a reference.
class ParameterChanges final : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
  Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(queues.size()); }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override;

  // Host side: one point for a parameter (its queue is created on first use).
  void Add(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, double value);
  void Clear() { queues.clear(); }
  // References held by others on any queue.
  int ForeignQueueReferences() const;

private:
  std::vector<std::unique_ptr<ParamValueQueue>> queues;
};

// A stream over bytes in memory. It may be handed over standing at a non-zero position, as a host's
// stream into a larger project file is: the bytes before it are the host's own, and positions count
// from the start of all the bytes.
class MemoryStream : public HostObject<Steinberg::IBStream>
{
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> content, std::size_t startPosition = 0)
      : bytes(std::move(content)), position(startPosition)
  {
  }

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                      Steinberg::int32* numBytesWritten) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

  const std::vector<std::uint8_t>& Bytes() const { return bytes; }
  std::size_t Position() const { return position; }

private:
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;
};

// Channel information as a host reports it (only strings and integers).
class AttributeList : public HostObject<Steinberg::Vst::IAttributeList>
{
public:
  Steinberg::tresult PLUGIN_API setInt(AttrID id, Steinberg::int64 value) override;
  Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override;
  Steinberg::tresult PLUGIN_API setFloat(AttrID, double) override { return Steinberg::kNotImplemented; }
  Steinberg::tresult PLUGIN_API getFloat(AttrID, double&) override { return Steinberg::kResultFalse; }
  Steinberg::tresult PLUGIN_API setString(AttrID id, const Steinberg::Vst::TChar* string) override;
  Steinberg::tresult PLUGIN_API getString(AttrID id, Steinberg::Vst::TChar* string,
                                          Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult PLUGIN_API setBinary(AttrID, const void*, Steinberg::uint32) override
  {
    return Steinberg::kNotImplemented;
  }
  Steinberg::tresult PLUGIN_API getBinary(AttrID, const void*&, Steinberg::uint32&) override
  {
    return Steinberg::kResultFalse;
  }

private:
  std::map<std::string, Steinberg::int64> ints;
  std::map<std::string, std::u16string> strings;
};
} // namespace tarvik::vst3host
