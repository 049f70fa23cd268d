/*
 * Constructors for the factory records. Each one copies the identifier bytes unchanged and fills
 * every 8-bit text field through CopyText, which cuts a long text at a character boundary and
 * zero-fills what is left. PClassInfoW is built from a filled PClassInfo2: it keeps the category
 * and subcategory fields as 8-bit bytes and converts the name, vendor and version texts to UTF-16.
 */
#include "platform/vst3/IPluginFactory.h"

#include "platform/vst3/TextFields.h"

#include <cstring>

namespace Steinberg
{
PFactoryInfo::PFactoryInfo(const char8* vendorText, const char8* urlText, const char8* emailText,
                           int32 flagBits)
    : flags(flagBits)
{
  CopyText(vendor, vendorText);
  CopyText(url, urlText);
  CopyText(email, emailText);
}

PClassInfo::PClassInfo(const TUID classId, int32 classCardinality, const char8* categoryText,
                       const char8* nameText)
    : cardinality(classCardinality)
{
  // A TUID is a plain byte array, so the identifier is copied as 16 raw bytes.
  std::memcpy(cid, classId, sizeof(TUID));
  CopyText(category, categoryText);
  CopyText(name, nameText);
}

PClassInfo2::PClassInfo2(const TUID classId, int32 classCardinality, const char8* categoryText,
                         const char8* nameText, int32 flags, const char8* subCategoriesText,
                         const char8* vendorText, const char8* versionText, const char8* sdkVersionText)
    : cardinality(classCardinality), classFlags(static_cast<uint32>(flags))
{
  std::memcpy(cid, classId, sizeof(TUID));
  CopyText(category, categoryText);
  CopyText(name, nameText);
  CopyText(subCategories, subCategoriesText);
  CopyText(vendor, vendorText);
  CopyText(version, versionText);
  CopyText(sdkVersion, sdkVersionText);
}

PClassInfoW::PClassInfoW(const PClassInfo2& info) : cardinality(info.cardinality), classFlags(info.classFlags)
{
  std::memcpy(cid, info.cid, sizeof(TUID));
  // The two 8-bit fields have the same sizes in PClassInfo2 and PClassInfoW, so each is copied
  // whole.
  std::memcpy(category, info.category, sizeof(category));
  std::memcpy(subCategories, info.subCategories, sizeof(subCategories));
  // A copied field may have no terminating zero if its source was filled to the last byte. Writing
  // zero into the last byte keeps the text terminated, even if that drops a character.
  category[sizeof(category) - 1] = 0;
  subCategories[sizeof(subCategories) - 1] = 0;
  // The array-reference overload passes the size of each source field, so the conversion stops at
  // the field's end even without a zero byte.
  CopyTextAsUtf16(name, info.name);
  CopyTextAsUtf16(vendor, info.vendor);
  CopyTextAsUtf16(version, info.version);
  CopyTextAsUtf16(sdkVersion, info.sdkVersion);
}
} // namespace Steinberg
