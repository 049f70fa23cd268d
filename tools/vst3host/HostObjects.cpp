/*
 * Implements the objects a host gives a plug-in: a run loop on a clock the caller moves, an
 * application context that hands that loop out, a locked edit recorder, parameter queues, a memory
 * stream and attribute lists. Timers fire only inside AdvanceTo and event handlers only inside
 * RunEvents, on the caller's thread. Each registration takes a reference, which unregistering or
 * the loop's destructor gives back.
 */
#include "tools/vst3host/HostObjects.h"

#include <algorithm>
#include <cstring>
#include <poll.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tarvik::vst3host
{
// Gives back the reference taken at registration for every timer and event handler still
// registered.
RunLoop::~RunLoop()
{
  for (const Timer& timer : timers)
  {
    timer.handler->release();
  }
  for (const Event& event : events)
  {
    event.handler->release();
  }
}

tresult PLUGIN_API RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
  // A null handler or a negative descriptor is refused before any reference is taken.
  if (!handler || fd < 0)
  {
    return kInvalidArgument;
  }
  handler->addRef();
  // There is no duplicate check: each descriptor a handler registers is a separate entry with its
  // own reference.
  events.push_back({handler, fd});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
  // One handler may watch several descriptors; it leaves them all.
  const auto gone = std::remove_if(events.begin(), events.end(), [&](const Event& e) { return e.handler == handler; });
  if (gone == events.end())
  {
    return kResultFalse;
  }
  for (auto it = gone; it != events.end(); ++it)
  {
    it->handler->release();
  }
  events.erase(gone, events.end());
  return kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  // A zero interval is refused, because its due time would never advance and AdvanceTo would fire
  // it without end.
  if (!handler || milliseconds == 0)
  {
    return kInvalidArgument;
  }
  // Registering the same handler twice gives kResultFalse and takes no second reference.
  if (std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == handler; }))
  {
    return kResultFalse;
  }
  handler->addRef();
  // First due one interval after the current clock: registered at 100 ms with 30, it falls due at
  // 130.
  timers.push_back({handler, milliseconds, clockMs + static_cast<double>(milliseconds)});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
  const auto found = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == handler; });
  if (found == timers.end())
  {
    return kResultFalse;
  }
  found->handler->release();
  timers.erase(found);
  return kResultOk;
}

int RunLoop::AdvanceTo(double nowMs)
{
  int fired = 0;
  for (;;)
  {
    // The earliest due timer; the list may change in every call, so it is looked up afresh.
    auto next = std::min_element(timers.begin(), timers.end(),
                                 [](const Timer& a, const Timer& b) { return a.dueMs < b.dueMs; });
    if (next == timers.end() || next->dueMs > nowMs)
    {
      break;
    }
    // The clock stands at the due time during the call. With interval 10 from 0, AdvanceTo(35)
    // fires at 10, 20 and 30, leaves the timer due at 40 and the clock at 35.
    clockMs = std::max(clockMs, next->dueMs);
    // Rescheduled, and its handler copied out, before the call, since a handler that adds or
    // removes timers may invalidate next.
    next->dueMs += static_cast<double>(next->interval);
    Linux::ITimerHandler* handler = next->handler;
    handler->addRef(); // the handler may unregister itself while it runs
    handler->onTimer();
    handler->release();
    ++fired;
    ++timerCalls;
  }
  clockMs = std::max(clockMs, nowMs);
  return fired;
}

int RunLoop::RunEvents()
{
  std::vector<pollfd> fds;
  for (const Event& event : events)
  {
    fds.push_back({event.fd, POLLIN, 0});
  }
  // A zero timeout, so this never blocks; no descriptors, none ready or a poll error all give 0.
  if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0)
  {
    return 0;
  }
  // A copy in the order fds was built, so fds[i] still matches polled[i] if a handler changes the
  // registrations.
  const std::vector<Event> polled = events;
  int called = 0;
  for (std::size_t i = 0; i < polled.size(); ++i)
  {
    // Only handlers still registered: an earlier call may have taken this one off.
    const bool registered = std::any_of(events.begin(), events.end(), [&](const Event& e)
                                        { return e.handler == polled[i].handler && e.fd == polled[i].fd; });
    // Hang-up and error count as well, since poll reports them without being asked.
    if (registered && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
    {
      polled[i].handler->addRef();
      polled[i].handler->onFDIsSet(polled[i].fd);
      polled[i].handler->release();
      ++called;
    }
  }
  return called;
}

std::vector<Linux::TimerInterval> RunLoop::TimerIntervals() const
{
  std::vector<Linux::TimerInterval> intervals;
  for (const Timer& timer : timers)
  {
    intervals.push_back(timer.interval);
  }
  return intervals;
}

tresult PLUGIN_API HostApplication::queryInterface(const TUID interfaceId, void** obj)
{
  // The run loop's interface is handed out only when a loop was given; every other request goes to
  // the base.
  if (obj && interfaceId && runLoop && QueryInterfaceAs<Linux::IRunLoop>(interfaceId, runLoop, obj))
  {
    return kResultOk;
  }
  return HostObject<IHostApplication>::queryInterface(interfaceId, obj);
}

tresult PLUGIN_API HostApplication::getName(String128 out)
{
  // String128 holds 128 characters, so at most 127 are copied and the terminator fits; a
  // 7-character name ends at out[7].
  const std::size_t n = std::min<std::size_t>(name.size(), 127);
  std::copy_n(name.data(), n, out);
  out[n] = 0;
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** obj)
{
  if (obj)
  {
    *obj = nullptr;
  }
  return kResultFalse;
}

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id)
{
  // One mutex guards both lists, so calls from several threads append one at a time and Edits and
  // Restarts copy whole lists.
  std::lock_guard lock(mutex);
  edits.push_back({'b', id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue value)
{
  std::lock_guard lock(mutex);
  edits.push_back({'p', id, value});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(ParamID id)
{
  std::lock_guard lock(mutex);
  edits.push_back({'e', id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  std::lock_guard lock(mutex);
  restarts.push_back(flags);
  return kResultOk;
}

std::vector<ComponentHandler::Edit> ComponentHandler::Edits() const
{
  std::lock_guard lock(mutex);
  return edits;
}

std::vector<int32> ComponentHandler::Restarts() const
{
  std::lock_guard lock(mutex);
  return restarts;
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
  // Out-of-range indices, negative ones included, give kInvalidArgument and leave the outputs
  // untouched.
  if (index < 0 || index >= getPointCount())
  {
    return kInvalidArgument;
  }
  sampleOffset = points[static_cast<std::size_t>(index)].first;
  value = points[static_cast<std::size_t>(index)].second;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
  // As hosts keep them: in time order, a later point at the same offset replacing the earlier one.
  const auto at = std::lower_bound(points.begin(), points.end(), sampleOffset,
                                   [](const auto& point, int32 offset) { return point.first < offset; });
  // With points at 0 and 64, adding at 64 replaces that value and reports index 1. Adding at 32
  // inserts at index 1, giving offsets 0, 32 and 64.
  index = static_cast<int32>(at - points.begin());
  if (at != points.end() && at->first == sampleOffset)
  {
    at->second = value;
  }
  else
  {
    points.emplace(at, sampleOffset, value);
  }
  return kResultOk;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
  return index >= 0 && index < getParameterCount() ? queues[static_cast<std::size_t>(index)].get() : nullptr;
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
  // A parameter asked for again gets its existing queue and index; no reference is added either
  // way.
  for (std::size_t i = 0; i < queues.size(); ++i)
  {
    if (queues[i]->getParameterId() == id)
    {
      index = static_cast<int32>(i);
      return queues[i].get();
    }
  }
  index = getParameterCount();
  queues.push_back(std::make_unique<ParamValueQueue>(id));
  return queues.back().get();
}

void ParameterChanges::Add(ParamID id, int32 sampleOffset, double value)
{
  int32 index = 0;
  addParameterData(id, index)->addPoint(sampleOffset, value, index);
}

int ParameterChanges::ForeignQueueReferences() const
{
  int total = 0;
  for (const auto& queue : queues)
  {
    total += queue->ForeignReferences();
  }
  return total;
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  if (!buffer || numBytes < 0)
  {
    return kInvalidArgument;
  }
  // position may lie past the end after a seek, and then nothing is read. With 10 bytes at
  // position 8, a 5-byte read copies 2 and leaves position at 10.
  const std::size_t available = position < bytes.size() ? bytes.size() - position : 0;
  const std::size_t n = std::min(available, static_cast<std::size_t>(numBytes));
  if (n > 0)
  {
    std::memcpy(buffer, bytes.data() + position, n);
  }
  position += n;
  if (numBytesRead)
  {
    *numBytesRead = static_cast<int32>(n);
  }
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  if (!buffer || numBytes < 0)
  {
    return kInvalidArgument;
  }
  const auto n = static_cast<std::size_t>(numBytes);
  // Writing past the end grows the bytes, and any gap is zero-filled: with 4 bytes at position 10,
  // a 2-byte write gives 12 bytes, with 4 to 9 zero.
  if (bytes.size() < position + n)
  {
    bytes.resize(position + n);
  }
  std::memcpy(bytes.data() + position, buffer, n);
  position += n;
  if (numBytesWritten)
  {
    *numBytesWritten = numBytes;
  }
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
  // pos counts from the start for kIBSeekSet, from the position for kIBSeekCur and from the end
  // for kIBSeekEnd; any other mode is refused.
  int64 base = 0;
  if (mode == kIBSeekCur)
  {
    base = static_cast<int64>(position);
  }
  else if (mode == kIBSeekEnd)
  {
    base = static_cast<int64>(bytes.size());
  }
  else if (mode != kIBSeekSet)
  {
    return kInvalidArgument;
  }
  // A target before the start gives kResultFalse and leaves the position unchanged; a target past
  // the end is allowed.
  if (base + pos < 0)
  {
    return kResultFalse;
  }
  position = static_cast<std::size_t>(base + pos);
  if (result)
  {
    *result = static_cast<int64>(position);
  }
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
  if (!pos)
  {
    return kInvalidArgument;
  }
  *pos = static_cast<int64>(position);
  return kResultOk;
}

tresult PLUGIN_API AttributeList::setInt(AttrID id, int64 value)
{
  ints[id] = value;
  return kResultOk;
}

tresult PLUGIN_API AttributeList::getInt(AttrID id, int64& value)
{
  const auto found = ints.find(id);
  if (found == ints.end())
  {
    return kResultFalse;
  }
  value = found->second;
  return kResultOk;
}

tresult PLUGIN_API AttributeList::setString(AttrID id, const TChar* string)
{
  strings[id] = string ? std::u16string(string) : std::u16string();
  return kResultOk;
}

tresult PLUGIN_API AttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes)
{
  const auto found = strings.find(id);
  if (found == strings.end() || !string || sizeInBytes < sizeof(TChar))
  {
    return kResultFalse;
  }
  // The string is cut to leave room for the terminator: 8 bytes of 2-byte TChar hold 3 characters,
  // so a 4-character string comes back as its first 3.
  const std::size_t n = std::min<std::size_t>(found->second.size(), sizeInBytes / sizeof(TChar) - 1);
  std::copy_n(found->second.data(), n, string);
  string[n] = 0;
  return kResultOk;
}
} // namespace tarvik::vst3host
