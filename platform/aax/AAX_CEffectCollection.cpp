#include "platform/aax/AAX_CEffectCollection.h"

#include <algorithm>

namespace
{
// Only mono and stereo pass; AAX_eStemFormat_None and any other value are rejected by each
// stem-adding method.
bool IsKnownStemFormat(AAX_EStemFormat format)
{
  return format == AAX_eStemFormat_Mono || format == AAX_eStemFormat_Stereo;
}

// Compares addresses only, so an object made by another owner fails even when it has the right
// type.
template <class Owned, class Candidate>
bool Owns(const std::vector<std::unique_ptr<Owned>>& owned, const Candidate* candidate)
{
  return std::any_of(owned.begin(), owned.end(), [candidate](const auto& o) { return o.get() == candidate; });
}
} // namespace

// --- component ---

AAX_Result AAX_CComponentDescriptor::AddAudioIn(AAX_EStemFormat format)
{
  if (!IsKnownStemFormat(format))
    return AAX_ERROR_INVALID_ARGUMENT;
  audioIns.push_back(format);
  return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::AddAudioOut(AAX_EStemFormat format)
{
  if (!IsKnownStemFormat(format))
    return AAX_ERROR_INVALID_ARGUMENT;
  audioOuts.push_back(format);
  return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::AddAuxOutputStem(AAX_EStemFormat format, const char* name)
{
  if (!IsKnownStemFormat(format) || !name)
    return AAX_ERROR_INVALID_ARGUMENT;
  auxOutputs.push_back({format, name});
  return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::AddMIDINode(AAX_EMIDINodeType type, const char* name, uint32_t channelMask)
{
  // At most one node per type: a second kLocalInput is rejected even with a different name or
  // channel mask.
  if (!name || FindMIDINode(type))
    return AAX_ERROR_INVALID_ARGUMENT;
  midiNodes.push_back({type, name, channelMask});
  return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::AddMeter(AAX_CTypeID meterID)
{
  // Meter IDs are not checked; duplicates are kept, in call order.
  meters.push_back(meterID);
  return AAX_SUCCESS;
}

AAX_Result AAX_CComponentDescriptor::SetProperty(AAX_EProperty property, int64_t value)
{
  // Setting a property again overwrites it, so Property reports the last value set.
  properties[property] = value;
  return AAX_SUCCESS;
}

std::optional<int64_t> AAX_CComponentDescriptor::Property(AAX_EProperty property) const
{
  const auto found = properties.find(property);
  return found == properties.end() ? std::nullopt : std::optional<int64_t>(found->second);
}

const AAX_CComponentDescriptor::MIDINode* AAX_CComponentDescriptor::FindMIDINode(AAX_EMIDINodeType type) const
{
  const auto found =
      std::find_if(midiNodes.begin(), midiNodes.end(), [type](const MIDINode& n) { return n.type == type; });
  return found == midiNodes.end() ? nullptr : &*found;
}

// --- effect ---

AAX_IComponentDescriptor* AAX_CEffectDescriptor::NewComponentDescriptor()
{
  // The effect descriptor keeps ownership; the returned pointer lives as long as the descriptor
  // does.
  ownedComponents.push_back(std::make_unique<AAX_CComponentDescriptor>());
  return ownedComponents.back().get();
}

AAX_Result AAX_CEffectDescriptor::AddComponent(AAX_IComponentDescriptor* component)
{
  if (!component)
    return AAX_ERROR_NULL_OBJECT;
  // Only this descriptor's own components, and each once.
  if (!Owns(ownedComponents, component) ||
      std::find(components.begin(), components.end(), component) != components.end())
    return AAX_ERROR_INVALID_ARGUMENT;
  // The downcast holds because Owns has just shown that this pointer is one of ownedComponents.
  components.push_back(static_cast<const AAX_CComponentDescriptor*>(component));
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDescriptor::AddName(const char* name)
{
  if (!name || !*name)
    return AAX_ERROR_INVALID_ARGUMENT;
  names.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDescriptor::AddCategory(uint32_t category)
{
  categories.push_back(category);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDescriptor::AddProcPtr(AAX_CreateEffectParametersProc proc)
{
  if (!proc)
    return AAX_ERROR_NULL_OBJECT;
  // A later proc of this kind replaces the earlier one; a null proc is rejected and the earlier
  // one stays.
  createParameters = proc;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDescriptor::AddProcPtr(AAX_CreateEffectGUIProc proc)
{
  if (!proc)
    return AAX_ERROR_NULL_OBJECT;
  createGUI = proc;
  return AAX_SUCCESS;
}

// --- collection ---

std::unique_ptr<AAX_CEffectDescriptor> AAX_CEffectCollection::MakeDescriptor()
{
  return std::make_unique<AAX_CEffectDescriptor>();
}

AAX_IEffectDescriptor* AAX_CEffectCollection::NewDescriptor()
{
  std::unique_ptr<AAX_CEffectDescriptor> descriptor = MakeDescriptor();
  // A null from MakeDescriptor stores nothing, and the caller gets nullptr.
  if (!descriptor)
    return nullptr;
  ownedDescriptors.push_back(std::move(descriptor));
  return ownedDescriptors.back().get();
}

AAX_Result AAX_CEffectCollection::AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor)
{
  if (!effectID || !descriptor)
    return AAX_ERROR_NULL_OBJECT;
  // Checks run in this order: null, then empty or foreign, then duplicate ID. For example, an
  // empty ID with a foreign descriptor gives AAX_ERROR_INVALID_ARGUMENT. Only the ID must be new,
  // so one descriptor can be registered under two IDs.
  if (!*effectID || !Owns(ownedDescriptors, descriptor))
    return AAX_ERROR_INVALID_ARGUMENT;
  if (FindEffect(effectID))
    return AAX_ERROR_DUPLICATE_EFFECT_ID;
  effects.push_back({effectID, static_cast<const AAX_CEffectDescriptor*>(descriptor)});
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectCollection::SetManufacturerName(const char* name)
{
  if (!name)
    return AAX_ERROR_NULL_OBJECT;
  // Unlike AddPackageName, this accepts an empty name.
  manufacturerName = name;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectCollection::AddPackageName(const char* name)
{
  if (!name || !*name)
    return AAX_ERROR_INVALID_ARGUMENT;
  packageNames.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectCollection::SetPackageVersion(uint32_t version)
{
  packageVersion = version;
  return AAX_SUCCESS;
}

const AAX_CEffectDescriptor* AAX_CEffectCollection::FindEffect(const char* effectID) const
{
  if (!effectID)
    return nullptr;
  const auto found = std::find_if(effects.begin(), effects.end(),
                                  [effectID](const Effect& e) { return e.id == effectID; });
  return found == effects.end() ? nullptr : found->descriptor;
}
