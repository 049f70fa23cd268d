#pragma once

#include "platform/aax/AAX_CEffectGUI.h"
#include "platform/iplug/IEditorDelegate.h"

namespace iplug
{

// The framework's GUI object of the AAX build: it reaches the editor of the plug-in object whose
// parameters object the host hands it.
class AAX_CEffectGUI_IPLUG : public AAX_CEffectGUI
{
public:
  // Main thread. The GUI creation procedure of every AAX effect built on the framework.
  static AAX_CEffectGUI* Create();

  // Main thread.
  void Initialize(AAX_CEffectParameters* parameters) override;
  // Main thread. The plug-in object's editor, or nullptr before Initialize or for a foreign parameters object.
  IEditorDelegate* Editor() const { return editor; }

private:
  IEditorDelegate* editor = nullptr;
};

} // namespace iplug
