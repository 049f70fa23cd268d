/*
 * Implements the module's class factory: registerClass stores each class record in a vector, with
 * its text fields forced to end in a zero and a UTF-16 copy made once. The host reads the records
 * back by index and asks createInstance for instances by class identifier. The reference count
 * decides lifetime, and the destructor unpublishes the factory and releases the host context.
 */
#include "platform/vst3/CPluginFactory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Steinberg
{
std::atomic<IPluginFactory*> gPluginFactory{nullptr};

void ReleaseModuleFactory()
{
  // The exchange lets only one caller take the pointer: a second call finds null and releases
  // nothing.
  if (IPluginFactory* factory = gPluginFactory.exchange(nullptr))
  {
    factory->release();
  }
}

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : factoryInfo(info) {}

CPluginFactory::~CPluginFactory()
{
  // Clears the published pointer only if it still names this factory, so another published factory
  // stays. The expected value must be a variable because a failed exchange writes into it.
  IPluginFactory* self = this;
  gPluginFactory.compare_exchange_strong(self, nullptr);
  if (hostContext)
  {
    hostContext->release();
  }
}

bool CPluginFactory::registerClass(const PClassInfo* info, CreateInstanceFunction createFunction,
                                   void* context)
{
  if (!info)
  {
    return false;
  }
  // The older record becomes the extended one so both overloads share the checks below; the fields
  // PClassInfo lacks keep their PClassInfo2 defaults.
  PClassInfo2 extended;
  std::memcpy(extended.cid, info->cid, sizeof(TUID));
  extended.cardinality = info->cardinality;
  std::memcpy(extended.category, info->category, sizeof(extended.category));
  std::memcpy(extended.name, info->name, sizeof(extended.name));
  return registerClass(&extended, createFunction, context);
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateInstanceFunction createFunction,
                                   void* context)
{
  // A duplicate is found by a linear scan of the registered identifiers.
  if (!info || !createFunction || isClassRegistered(FUID::FromTUID(info->cid)))
  {
    return false;
  }
  ClassEntry entry{*info, PClassInfoW{}, createFunction, context};
  // Hosts read these texts up to the first zero; a full field must still end with one.
  entry.info.category[sizeof(entry.info.category) - 1] = 0;
  entry.info.name[sizeof(entry.info.name) - 1] = 0;
  entry.info.subCategories[sizeof(entry.info.subCategories) - 1] = 0;
  entry.info.vendor[sizeof(entry.info.vendor) - 1] = 0;
  entry.info.version[sizeof(entry.info.version) - 1] = 0;
  entry.info.sdkVersion[sizeof(entry.info.sdkVersion) - 1] = 0;
  // Made after the terminators are set, so the wide texts end where the narrow ones do.
  entry.infoW = PClassInfoW(entry.info);
  classes.push_back(entry);
  return true;
}

bool CPluginFactory::isClassRegistered(const FUID& cid) const
{
  return std::any_of(classes.begin(), classes.end(),
                     [&](const ClassEntry& entry) { return FUnknownPrivate::iidEqual(entry.info.cid, cid); });
}

void CPluginFactory::removeAllClasses()
{
  classes.clear();
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID interfaceId, void** obj)
{
  if (!obj)
  {
    return kInvalidArgument;
  }
  *obj = nullptr;
  if (!interfaceId)
  {
    return kInvalidArgument;
  }
  // The first match fills obj and ends the chain.
  if (QueryInterfaceAs<FUnknown>(interfaceId, this, obj) ||
      QueryInterfaceAs<IPluginFactory>(interfaceId, this, obj) ||
      QueryInterfaceAs<IPluginFactory2>(interfaceId, this, obj) ||
      QueryInterfaceAs<IPluginFactory3>(interfaceId, this, obj))
  {
    return kResultOk;
  }
  return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef()
{
  return refCount.AddRef();
}

uint32 PLUGIN_API CPluginFactory::release()
{
  const uint32 remaining = refCount.Release();
  // A count of zero means no holder is left, so the factory frees itself and nothing may touch
  // this afterwards.
  if (remaining == 0)
  {
    delete this;
  }
  return remaining;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info)
  {
    return kInvalidArgument;
  }
  *info = factoryInfo;
  return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
  return static_cast<int32>(classes.size());
}

const CPluginFactory::ClassEntry* CPluginFactory::FindClass(int32 index) const
{
  // Out-of-range indexes, negative ones included, give null, which each getter reports as
  // kInvalidArgument.
  if (index < 0 || static_cast<std::size_t>(index) >= classes.size())
  {
    return nullptr;
  }
  return &classes[static_cast<std::size_t>(index)];
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  const ClassEntry* entry = FindClass(index);
  if (!entry || !info)
  {
    return kInvalidArgument;
  }
  // The old record takes only its four fields from the stored extended one.
  std::memcpy(info->cid, entry->info.cid, sizeof(TUID));
  info->cardinality = entry->info.cardinality;
  std::memcpy(info->category, entry->info.category, sizeof(info->category));
  std::memcpy(info->name, entry->info.name, sizeof(info->name));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  const ClassEntry* entry = FindClass(index);
  if (!entry || !info)
  {
    return kInvalidArgument;
  }
  *info = entry->info;
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  const ClassEntry* entry = FindClass(index);
  if (!entry || !info)
  {
    return kInvalidArgument;
  }
  *info = entry->infoW;
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString interfaceId, void** obj)
{
  if (!obj)
  {
    return kInvalidArgument;
  }
  *obj = nullptr;
  if (!cid || !interfaceId)
  {
    return kInvalidArgument;
  }
  const auto entry = std::find_if(classes.begin(), classes.end(),
                                  [&](const ClassEntry& candidate)
                                  { return FUnknownPrivate::iidEqual(candidate.info.cid, cid); });
  // An unknown class is reported as kNoInterface, not as a bad argument.
  if (entry == classes.end())
  {
    return kNoInterface;
  }
  FUnknown* instance = nullptr;
  try
  {
    instance = entry->createFunction(entry->context);
  }
  catch (const std::bad_alloc&)
  {
    return kOutOfMemory;
  }
  catch (...)
  {
    return kInternalError;
  }
  // A create function that returns null without throwing is taken to have run out of memory.
  if (!instance)
  {
    return kOutOfMemory;
  }
  const tresult result = instance->queryInterface(interfaceId, obj);
  // The caller's reference, if any, now keeps the instance alive; otherwise this frees it.
  instance->release();
  // On a failed query obj is cleared again, since the instance has just been released, and every
  // failure becomes kNoInterface.
  if (result != kResultOk)
  {
    *obj = nullptr;
    return kNoInterface;
  }
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* context)
{
  // The new context gains its reference before the old one loses its own, so passing the same
  // context again never frees it.
  if (context)
  {
    context->addRef();
  }
  if (hostContext)
  {
    hostContext->release();
  }
  hostContext = context;
  return kResultOk;
}
} // namespace Steinberg
