#pragma once

#include "platform/vst3/Vst/IMessage.h"

namespace Steinberg::Vst::ChannelContext
{
// What the host tells a plug-in about the mixer channel it sits on (its name, colour, position).
class IInfoListener : public FUnknown
{
public:
  virtual tresult PLUGIN_API setChannelContextInfos(IAttributeList* list) = 0;

  static constexpr FUID iid{0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0};
};

// Keys of the channel information: the name as a UTF-16 string, and its length in characters.
inline constexpr IAttributeList::AttrID kChannelNameKey = "channel name";
inline constexpr IAttributeList::AttrID kChannelNameLengthKey = "channel name length";
} // namespace Steinberg::Vst::ChannelContext
