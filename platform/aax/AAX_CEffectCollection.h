#pragma once

// The host's side of the description interfaces: each object keeps what it was told, so that a host
// can register the effects and a test can read the description back. Every call checks its
// arguments; the methods stay virtual so that a test can make a single call fail.

#include "platform/aax/AAX_ICollection.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Main thread, every call: the description, and the host or test that reads it back.
class AAX_CComponentDescriptor : public AAX_IComponentDescriptor
{
public:
  struct AuxOutput
  {
    AAX_EStemFormat format;
    std::string name;
  };
  struct MIDINode
  {
    AAX_EMIDINodeType type;
    std::string name;
    uint32_t channelMask;
  };

  AAX_Result AddAudioIn(AAX_EStemFormat format) override;
  AAX_Result AddAudioOut(AAX_EStemFormat format) override;
  AAX_Result AddAuxOutputStem(AAX_EStemFormat format, const char* name) override;
  AAX_Result AddMIDINode(AAX_EMIDINodeType type, const char* name, uint32_t channelMask) override;
  AAX_Result AddMeter(AAX_CTypeID meterID) override;
  AAX_Result SetProperty(AAX_EProperty property, int64_t value) override;

  const std::vector<AAX_EStemFormat>& AudioIns() const { return audioIns; }
  const std::vector<AAX_EStemFormat>& AudioOuts() const { return audioOuts; }
  const std::vector<AuxOutput>& AuxOutputs() const { return auxOutputs; }
  const std::vector<MIDINode>& MIDINodes() const { return midiNodes; }
  const std::vector<AAX_CTypeID>& Meters() const { return meters; }
  std::optional<int64_t> Property(AAX_EProperty property) const;
  // The node of that type, or nullptr when the component has none.
  const MIDINode* FindMIDINode(AAX_EMIDINodeType type) const;

private:
  std::vector<AAX_EStemFormat> audioIns;
  std::vector<AAX_EStemFormat> audioOuts;
  std::vector<AuxOutput> auxOutputs;
  std::vector<MIDINode> midiNodes;
  std::vector<AAX_CTypeID> meters;
  std::map<AAX_EProperty, int64_t> properties;
};

// Main thread, every call.
class AAX_CEffectDescriptor : public AAX_IEffectDescriptor
{
public:
  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
  AAX_Result AddName(const char* name) override;
  AAX_Result AddCategory(uint32_t category) override;
  AAX_Result AddProcPtr(AAX_CreateEffectParametersProc proc) override;
  AAX_Result AddProcPtr(AAX_CreateEffectGUIProc proc) override;

  const std::vector<std::string>& Names() const { return names; }
  const std::vector<uint32_t>& Categories() const { return categories; }
  // The components AddComponent accepted, in order.
  const std::vector<const AAX_CComponentDescriptor*>& Components() const { return components; }
  AAX_CreateEffectParametersProc CreateEffectParameters() const { return createParameters; }
  AAX_CreateEffectGUIProc CreateEffectGUI() const { return createGUI; }

private:
  std::vector<std::unique_ptr<AAX_CComponentDescriptor>> ownedComponents;
  std::vector<const AAX_CComponentDescriptor*> components;
  std::vector<std::string> names;
  std::vector<uint32_t> categories;
  AAX_CreateEffectParametersProc createParameters = nullptr;
  AAX_CreateEffectGUIProc createGUI = nullptr;
};

// Main thread, every call.
class AAX_CEffectCollection : public AAX_ICollection
{
public:
  struct Effect
  {
    std::string id;
    const AAX_CEffectDescriptor* descriptor;
  };

  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(uint32_t version) override;

  // The effects AddEffect accepted, in order.
  const std::vector<Effect>& Effects() const { return effects; }
  const AAX_CEffectDescriptor* FindEffect(const char* effectID) const;
  const std::string& ManufacturerName() const { return manufacturerName; }
  const std::vector<std::string>& PackageNames() const { return packageNames; }
  uint32_t PackageVersion() const { return packageVersion; }

protected:
  // The descriptor that NewDescriptor hands out; a test may hand out one of its own making.
  virtual std::unique_ptr<AAX_CEffectDescriptor> MakeDescriptor();

private:
  std::vector<std::unique_ptr<AAX_CEffectDescriptor>> ownedDescriptors;
  std::vector<Effect> effects;
  std::string manufacturerName;
  std::vector<std::string> packageNames;
  uint32_t packageVersion = 0;
};
