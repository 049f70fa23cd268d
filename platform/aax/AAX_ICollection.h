#pragma once

// The description interfaces: a module describes its effects into a collection that the host's side
// of the SDK provides. Every call answers with a result code; the describing code decides what a
// failure means.

#include "platform/aax/AAX.h"

class AAX_CEffectParameters;
class AAX_CEffectGUI;

// The creation procedures a descriptor carries: the host calls them to create an instance's
// parameters object and its GUI object, and deletes what they return. Main thread.
using AAX_CreateEffectParametersProc = AAX_CEffectParameters* (*)();
using AAX_CreateEffectGUIProc = AAX_CEffectGUI* (*)();

// One processing component of an effect: one channel configuration.
class AAX_IComponentDescriptor
{
public:
  virtual ~AAX_IComponentDescriptor() = default;
  // Main thread, every call: the module describes itself while the host registers it.
  virtual AAX_Result AddAudioIn(AAX_EStemFormat format) = 0;
  virtual AAX_Result AddAudioOut(AAX_EStemFormat format) = 0;
  virtual AAX_Result AddAuxOutputStem(AAX_EStemFormat format, const char* name) = 0;
  virtual AAX_Result AddMIDINode(AAX_EMIDINodeType type, const char* name, uint32_t channelMask) = 0;
  virtual AAX_Result AddMeter(AAX_CTypeID meterID) = 0;
  virtual AAX_Result SetProperty(AAX_EProperty property, int64_t value) = 0;
};

// One effect: its names, category, components and creation procedures.
class AAX_IEffectDescriptor
{
public:
  virtual ~AAX_IEffectDescriptor() = default;
  // Main thread, every call (the description).
  // A new component owned by this descriptor, or nullptr; it counts once AddComponent accepts it.
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(uint32_t category) = 0;
  virtual AAX_Result AddProcPtr(AAX_CreateEffectParametersProc proc) = 0;
  virtual AAX_Result AddProcPtr(AAX_CreateEffectGUIProc proc) = 0;
};

// The module's whole description: its effects and the package they come in.
class AAX_ICollection
{
public:
  virtual ~AAX_ICollection() = default;
  // Main thread, every call (the description).
  // A new descriptor owned by this collection, or nullptr; it counts once AddEffect accepts it.
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};
