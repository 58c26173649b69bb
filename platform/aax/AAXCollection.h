/*
 * Holds the ownership tree behind a plug-in's description: the collection owns its effects, an
 * effect its components, a component its property maps. Apart from the property map, one object
 * serves both sides, since it implements a descriptor interface for writing and a definition
 * interface for reading. Children sit behind unique_ptr, so the object pointers handed out stay
 * valid while the vectors grow, and they last until Release on the collection frees the whole
 * tree.
 */
#pragma once
// The host library's description objects. They take what the plug-in describes at registration
// and keep it for the host, which reads it through the definition interfaces once the
// collection has been handed over.

#include "AAXDescriptors.h"
#include "AAXLibrary.h"

#include <memory>
#include <string>
#include <vector>

class AAXPropertyMap final : public AAX_IPropertyMap
{
public:
  // Setting a property again replaces its value where it stands.
  AAX_Result AddProperty(int32_t id, AAX_CPropertyValue value) override;
  bool GetProperty(int32_t id, AAX_CPropertyValue* value) const override;

  const std::vector<AAX_SProperty>& Properties() const { return mProperties; }

private:
  // Kept in order of first insertion, one entry per id, and searched linearly.
  std::vector<AAX_SProperty> mProperties;
};

// Filled in two stages: the fields while mProc is null, then the procedure, which fixes them.
class AAXComponentDescriptor final : public AAX_IComponentDescriptor, public AAX_IComponentDefinition
{
public:
  AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
  AAX_Result AddClock(AAX_CFieldIndex field) override;
  AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t mask) override;
  AAX_Result AddPlaceholder(AAX_CFieldIndex field, uint32_t size) override;
  AAX_Result AddPrivateData(AAX_CFieldIndex field, uint32_t size) override;
  AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t size, int32_t portType) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) override;

  int32_t GetNumFields() const override { return static_cast<int32_t>(mFields.size()); }
  AAX_SFieldDefinition GetField(int32_t i) const override;
  int32_t GetNumProperties() const override;
  AAX_SProperty GetProperty(int32_t i) const override;
  AAX_CProcessProc GetProcessProc() const override { return mProc; }

private:
  // Pairs a definition with the storage for its name. The stored definition.name is not the
  // field's name; GetField points it at this string in the copy it returns.
  struct Field
  {
    AAX_SFieldDefinition definition;
    std::string name;
  };
  // Common path of the methods that add a field. detail means a MIDI node type or a data port type
  // depending on kind, and stays 0 for the other kinds.
  AAX_Result AddField(AAX_CFieldIndex field, AAX_EFieldKind kind, uint32_t size = 0, int32_t detail = 0,
                      uint32_t mask = 0, const char* name = "");

  std::vector<Field> mFields;
  std::vector<std::unique_ptr<AAXPropertyMap>> mMaps;
  // Doubles as the marker that registration is done: non-null means the fields are fixed.
  AAX_CProcessProc mProc = nullptr;
  // Points to a map owned by mMaps; null until a procedure is registered.
  const AAXPropertyMap* mProcProperties = nullptr;
};

class AAXEffectDescriptor final : public AAX_IEffectDescriptor, public AAX_IEffectDefinition
{
public:
  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
  AAX_Result AddName(const char* name) override;
  AAX_Result AddCategory(uint32_t category) override;
  AAX_Result AddProcPtr(AAX_CProcPtr proc, AAX_CProcPtrID id) override;

  const char* GetEffectID() const override { return mEffectID.c_str(); }
  int32_t GetNumNames() const override { return static_cast<int32_t>(mNames.size()); }
  const char* GetName(int32_t i) const override;
  int32_t GetNumCategories() const override { return static_cast<int32_t>(mCategories.size()); }
  uint32_t GetCategory(int32_t i) const override;
  int32_t GetNumComponents() const override { return static_cast<int32_t>(mComponents.size()); }
  const AAX_IComponentDefinition* GetComponent(int32_t i) const override;
  AAX_CProcPtr GetProcPtr(AAX_CProcPtrID id) const override;

  // Set by the collection when it adds the effect.
  void SetEffectID(const char* effectID) { mEffectID = effectID; }

private:
  std::string mEffectID;
  std::vector<std::string> mNames;
  std::vector<uint32_t> mCategories;
  // Owns every component created; mComponents points to those that AddComponent accepted, in that
  // order, and only they are visible through GetComponent.
  std::vector<std::unique_ptr<AAXComponentDescriptor>> mMade;
  std::vector<const AAXComponentDescriptor*> mComponents;
  std::vector<std::pair<AAX_CProcPtrID, AAX_CProcPtr>> mProcs;
};

class AAXCollection final : public AAX_ICollection, public AAX_IPluginDefinition
{
public:
  // host: where assertion failures go (may be nullptr).
  explicit AAXCollection(AAX_IHost* host);

  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(uint32_t version) override;
  void HandleAssertFailure(const char* file, int32_t line, const char* note) const override;

  const char* GetManufacturerName() const override { return mManufacturer.c_str(); }
  int32_t GetNumPackageNames() const override { return static_cast<int32_t>(mPackageNames.size()); }
  const char* GetPackageName(int32_t i) const override;
  uint32_t GetPackageVersion() const override { return mVersion; }
  int32_t GetNumEffects() const override { return static_cast<int32_t>(mEffects.size()); }
  const AAX_IEffectDefinition* GetEffect(int32_t i) const override;
  // Ends the object's life, so it must have been allocated with new; the private destructor keeps
  // outside code from declaring one on the stack or deleting it through this type.
  void Release() override { delete this; }

private:
  ~AAXCollection() override = default;

  AAX_IHost* mHost;
  AAXLiveObject mLive;
  std::string mManufacturer;
  std::vector<std::string> mPackageNames;
  uint32_t mVersion = 0;
  std::vector<std::unique_ptr<AAXEffectDescriptor>> mMade;
  // Non-owning pointers to objects held by mMade, in the order the effects were added.
  std::vector<const AAXEffectDescriptor*> mEffects;
};
