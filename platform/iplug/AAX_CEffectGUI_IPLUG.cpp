/*
 * Creates the framework's GUI object; Initialize stores the parameters object, then finds its
 * editor by dynamic_cast, nullptr when it is no IEditorDelegate.
 */
#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"

#include "platform/aax/AAX_CEffectParameters.h"

namespace iplug
{

AAX_CEffectGUI* AAX_CEffectGUI_IPLUG::Create()
{
  return new AAX_CEffectGUI_IPLUG();
}

void AAX_CEffectGUI_IPLUG::Initialize(AAX_CEffectParameters* parameters)
{
  AAX_CEffectGUI::Initialize(parameters);
  editor = dynamic_cast<IEditorDelegate*>(parameters);
}

} // namespace iplug
