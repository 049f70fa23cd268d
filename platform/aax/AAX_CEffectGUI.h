#pragma once

class AAX_CEffectParameters;

// The base of an effect instance's GUI object. The host creates it through the effect's creation
// procedure, hands it the instance's parameters object and deletes it before the parameters.
class AAX_CEffectGUI
{
public:
  // Main thread: the host creates and deletes its GUI objects there.
  AAX_CEffectGUI();
  AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
  AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;
  virtual ~AAX_CEffectGUI();

  // Main thread: the instance this GUI belongs to.
  virtual void Initialize(AAX_CEffectParameters* parameters) { effectParameters = parameters; }
  // Main thread.
  AAX_CEffectParameters* EffectParameters() const { return effectParameters; }

  // Any thread. How many GUI objects exist in the process.
  static int LiveCount();

private:
  AAX_CEffectParameters* effectParameters = nullptr;
};
