#pragma once
// The objects the host library gives a plug-in to describe itself with at registration: the
// collection, the effect descriptor, the component descriptor and the property map. The
// library's own ones (AAXCollection) record what they are told for the host to read.

#include "AAXInterface.h"

class AAX_IPropertyMap
{
public:
  virtual AAX_Result AddProperty(int32_t id, AAX_CPropertyValue value) = 0;
  // False when the property is not set.
  virtual bool GetProperty(int32_t id, AAX_CPropertyValue* value) const = 0;

protected:
  ~AAX_IPropertyMap() = default;
};

// One processing component: the fields of its render record, then its processing procedure
// with its properties.
class AAX_IComponentDescriptor
{
public:
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddClock(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t mask) = 0;
  // A field the render record keeps its place for without the plug-in using it.
  virtual AAX_Result AddPlaceholder(AAX_CFieldIndex field, uint32_t size) = 0;
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, uint32_t size) = 0;
  virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t size, int32_t portType) = 0;
  // A new, empty map owned by the component.
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) = 0;

protected:
  ~AAX_IComponentDescriptor() = default;
};

class AAX_IEffectDescriptor
{
public:
  // A new component owned by the effect; nullptr if there is none to give.
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(uint32_t category) = 0;
  virtual AAX_Result AddProcPtr(AAX_CProcPtr proc, AAX_CProcPtrID id) = 0;

protected:
  ~AAX_IEffectDescriptor() = default;
};

class AAX_ICollection
{
public:
  // A new effect descriptor owned by the collection; nullptr if there is none to give.
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
  // The library's assertion handler for checks made while describing: the failure goes to the
  // host that asked for the description.
  virtual void HandleAssertFailure(const char* file, int32_t line, const char* note) const = 0;

protected:
  ~AAX_ICollection() = default;
};
