#include "tools/vst3host/HostObjects.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tarvik::vst3host
{
tresult PLUGIN_API HostApplication::getName(String128 out)
{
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
  index = getPointCount();
  points.emplace_back(sampleOffset, value);
  return kResultOk;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
  return index >= 0 && index < getParameterCount() ? queues[static_cast<std::size_t>(index)].get() : nullptr;
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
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
  const std::size_t n = std::min<std::size_t>(found->second.size(), sizeInBytes / sizeof(TChar) - 1);
  std::copy_n(found->second.data(), n, string);
  string[n] = 0;
  return kResultOk;
}
} // namespace tarvik::vst3host
