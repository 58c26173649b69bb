/*
 * Records a plug-in's self-description from the bottom up and answers indexed queries about it.
 * Each New method creates an object, keeps ownership and returns a plain pointer; the method that
 * later registers the object accepts that pointer only if this same parent made it. The order
 * matters: fields come before the processing procedure, a component needs its procedure before its
 * effect accepts it, and an effect is listed once it gets an identifier. Refused calls return an
 * error code and leave the record as it was.
 */
#include "AAXCollection.h"

#include <algorithm>

// ---- AAXPropertyMap --------------------------------------------------------------------------

AAX_Result AAXPropertyMap::AddProperty(int32_t id, AAX_CPropertyValue value)
{
  for (auto& property : mProperties)
  {
    if (property.id == id)
    {
      property.value = value;
      return AAX_SUCCESS;
    }
  }
  mProperties.push_back({id, value});
  return AAX_SUCCESS;
}

// The scan can stop at the first match because AddProperty never stores an id twice. value may be
// null to ask only whether the property is set, and it is left unwritten when the answer is false.
bool AAXPropertyMap::GetProperty(int32_t id, AAX_CPropertyValue* value) const
{
  for (const auto& property : mProperties)
  {
    if (property.id == id)
    {
      if (value)
        *value = property.value;
      return true;
    }
  }
  return false;
}

// ---- AAXComponentDescriptor ------------------------------------------------------------------

AAX_Result AAXComponentDescriptor::AddField(AAX_CFieldIndex field, AAX_EFieldKind kind, uint32_t size,
                                            int32_t detail, uint32_t mask, const char* name)
{
  // Refusing negative indices leaves -1 free for GetField to mean that there is no such field.
  if (field < 0)
    return AAX_ERROR_INVALID_ARGUMENT;
  if (mProc)
    return AAX_ERROR_WRONG_STATE; // the render record is fixed once the procedure is registered
  for (const auto& f : mFields)
    if (f.definition.index == field)
      return AAX_ERROR_DUPLICATE_ID;
  // The definition's name stays an empty literal here; the text lives in the string beside it, and
  // GetField joins the two. A null name is stored as empty.
  Field f{{field, kind, size, detail, mask, ""}, name ? name : ""};
  mFields.push_back(std::move(f));
  return AAX_SUCCESS;
}

AAX_Result AAXComponentDescriptor::AddAudioIn(AAX_CFieldIndex field) { return AddField(field, AAX_eFieldKind_AudioIn); }
AAX_Result AAXComponentDescriptor::AddAudioOut(AAX_CFieldIndex field) { return AddField(field, AAX_eFieldKind_AudioOut); }

AAX_Result AAXComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field)
{
  return AddField(field, AAX_eFieldKind_AudioBufferLength);
}

AAX_Result AAXComponentDescriptor::AddClock(AAX_CFieldIndex field) { return AddField(field, AAX_eFieldKind_Clock); }

AAX_Result AAXComponentDescriptor::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                                               uint32_t mask)
{
  // For a MIDI node the detail slot carries the node type; AddDataInPort puts its port type there.
  return AddField(field, AAX_eFieldKind_MIDINode, 0, type, mask, name);
}

AAX_Result AAXComponentDescriptor::AddPlaceholder(AAX_CFieldIndex field, uint32_t size)
{
  return AddField(field, AAX_eFieldKind_Placeholder, size);
}

AAX_Result AAXComponentDescriptor::AddPrivateData(AAX_CFieldIndex field, uint32_t size)
{
  return AddField(field, AAX_eFieldKind_PrivateData, size);
}

AAX_Result AAXComponentDescriptor::AddDataInPort(AAX_CFieldIndex field, uint32_t size, int32_t portType)
{
  return AddField(field, AAX_eFieldKind_DataInPort, size, portType);
}

AAX_IPropertyMap* AAXComponentDescriptor::NewPropertyMap()
{
  mMaps.push_back(std::make_unique<AAXPropertyMap>());
  return mMaps.back().get();
}

AAX_Result AAXComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties)
{
  if (!proc || !properties)
    return AAX_ERROR_NULL_OBJECT;
  if (mProc)
    return AAX_ERROR_WRONG_STATE;
  // Looking the map up among the component's own does two jobs: it refuses a map made elsewhere,
  // whose lifetime is not tied to this component, and it yields the concrete type without a cast.
  const auto own = std::find_if(mMaps.begin(), mMaps.end(), [&](const auto& m) { return m.get() == properties; });
  if (own == mMaps.end())
    return AAX_ERROR_INVALID_ARGUMENT;
  // Setting mProc closes the field list, since AddField refuses from here on. The map is kept by
  // pointer, not copied, so properties added to it later are still seen by GetProperty.
  mProc = proc;
  mProcProperties = own->get();
  return AAX_SUCCESS;
}

AAX_SFieldDefinition AAXComponentDescriptor::GetField(int32_t i) const
{
  if (i < 0 || i >= GetNumFields())
    return AAX_SFieldDefinition{-1, 0, 0, 0, 0, ""};
  const Field& f = mFields[static_cast<size_t>(i)];
  // The name pointer is set on the returned copy, because one stored at AddField time could go
  // stale when mFields grows and moves its strings. The pointer returned here has the same limit:
  // count on it only until another field is added.
  AAX_SFieldDefinition definition = f.definition;
  definition.name = f.name.c_str();
  return definition;
}

int32_t AAXComponentDescriptor::GetNumProperties() const
{
  return mProcProperties ? static_cast<int32_t>(mProcProperties->Properties().size()) : 0;
}

AAX_SProperty AAXComponentDescriptor::GetProperty(int32_t i) const
{
  // With no procedure registered the count is 0, so this test also keeps the null mProcProperties
  // from being dereferenced.
  if (i < 0 || i >= GetNumProperties())
    return AAX_SProperty{0, 0};
  return mProcProperties->Properties()[static_cast<size_t>(i)];
}

// ---- AAXEffectDescriptor ---------------------------------------------------------------------

AAX_IComponentDescriptor* AAXEffectDescriptor::NewComponentDescriptor()
{
  mMade.push_back(std::make_unique<AAXComponentDescriptor>());
  return mMade.back().get();
}

AAX_Result AAXEffectDescriptor::AddComponent(AAX_IComponentDescriptor* component)
{
  if (!component)
    return AAX_ERROR_NULL_OBJECT;
  const auto own = std::find_if(mMade.begin(), mMade.end(), [&](const auto& c) { return c.get() == component; });
  if (own == mMade.end())
    return AAX_ERROR_INVALID_ARGUMENT;
  // mMade holds every component created and mComponents those accepted, so a component may be
  // created and never added, but not added twice.
  if (std::find(mComponents.begin(), mComponents.end(), own->get()) != mComponents.end())
    return AAX_ERROR_DUPLICATE_ID;
  if (!(*own)->GetProcessProc())
    return AAX_ERROR_WRONG_STATE; // a component the host could not render
  mComponents.push_back(own->get());
  return AAX_SUCCESS;
}

AAX_Result AAXEffectDescriptor::AddName(const char* name)
{
  if (!name)
    return AAX_ERROR_NULL_OBJECT;
  mNames.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result AAXEffectDescriptor::AddCategory(uint32_t category)
{
  mCategories.push_back(category);
  return AAX_SUCCESS;
}

AAX_Result AAXEffectDescriptor::AddProcPtr(AAX_CProcPtr proc, AAX_CProcPtrID id)
{
  if (!proc)
    return AAX_ERROR_NULL_OBJECT;
  for (const auto& entry : mProcs)
    if (entry.first == id)
      return AAX_ERROR_DUPLICATE_ID;
  mProcs.emplace_back(id, proc);
  return AAX_SUCCESS;
}

const char* AAXEffectDescriptor::GetName(int32_t i) const
{
  return i >= 0 && i < GetNumNames() ? mNames[static_cast<size_t>(i)].c_str() : nullptr;
}

uint32_t AAXEffectDescriptor::GetCategory(int32_t i) const
{
  return i >= 0 && i < GetNumCategories() ? mCategories[static_cast<size_t>(i)] : 0;
}

const AAX_IComponentDefinition* AAXEffectDescriptor::GetComponent(int32_t i) const
{
  return i >= 0 && i < GetNumComponents() ? mComponents[static_cast<size_t>(i)] : nullptr;
}

AAX_CProcPtr AAXEffectDescriptor::GetProcPtr(AAX_CProcPtrID id) const
{
  for (const auto& entry : mProcs)
    if (entry.first == id)
      return entry.second;
  return nullptr;
}

// ---- AAXCollection ---------------------------------------------------------------------------

AAXCollection::AAXCollection(AAX_IHost* host)
  : mHost(host)
{
}

AAX_IEffectDescriptor* AAXCollection::NewDescriptor()
{
  mMade.push_back(std::make_unique<AAXEffectDescriptor>());
  return mMade.back().get();
}

AAX_Result AAXCollection::AddEffect(const char* effectID, AAX_IEffectDescriptor* effect)
{
  if (!effectID || !effect)
    return AAX_ERROR_NULL_OBJECT;
  if (!*effectID)
    return AAX_ERROR_INVALID_ARGUMENT;
  const auto own = std::find_if(mMade.begin(), mMade.end(), [&](const auto& e) { return e.get() == effect; });
  if (own == mMade.end())
    return AAX_ERROR_INVALID_ARGUMENT;
  // Clashes are by object or by identifier text. With "a.b" already listed, a second descriptor
  // offered as "a.b" is refused, and so is the first one offered again as "a.c". The identifier is
  // written only after both tests, so a refusal leaves the descriptor unchanged.
  for (const AAXEffectDescriptor* e : mEffects)
    if (e == own->get() || std::string(e->GetEffectID()) == effectID)
      return AAX_ERROR_DUPLICATE_ID;
  (*own)->SetEffectID(effectID);
  mEffects.push_back(own->get());
  return AAX_SUCCESS;
}

AAX_Result AAXCollection::SetManufacturerName(const char* name)
{
  if (!name)
    return AAX_ERROR_NULL_OBJECT;
  // A later call replaces the name, whereas AddPackageName appends.
  mManufacturer = name;
  return AAX_SUCCESS;
}

AAX_Result AAXCollection::AddPackageName(const char* name)
{
  if (!name)
    return AAX_ERROR_NULL_OBJECT;
  mPackageNames.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result AAXCollection::SetPackageVersion(uint32_t version)
{
  mVersion = version;
  return AAX_SUCCESS;
}

void AAXCollection::HandleAssertFailure(const char* file, int32_t line, const char* note) const
{
  // Without a host the report is dropped.
  if (mHost)
    mHost->HandleAssertFailure(file, line, note);
}

const char* AAXCollection::GetPackageName(int32_t i) const
{
  return i >= 0 && i < GetNumPackageNames() ? mPackageNames[static_cast<size_t>(i)].c_str() : nullptr;
}

const AAX_IEffectDefinition* AAXCollection::GetEffect(int32_t i) const
{
  return i >= 0 && i < GetNumEffects() ? mEffects[static_cast<size_t>(i)] : nullptr;
}
