#pragma once

#include "platform/iplug/IPlugStructs.h"

namespace iplug
{

class IParam;

// The editor side of a plug-in: what the framework calls when the editor opens and when the host
// resizes the window around the editor, and the framework's entries for what the editor asks of the
// plug-in. The plug-in base implements the entries; each does nothing here.
class IEditorDelegate
{
public:
  virtual ~IEditorDelegate() = default;

  // Main thread. The framework's own answer resizes the editor to the host's window.
  virtual void HandleParentWindowResize(int width, int height) { SetEditorSize(width, height); }

  // Main thread, each time the editor has been opened and its page has reported that it is ready.
  virtual void OnEditorOpened() {}

  // Main thread. The page set a parameter to a normalised value: stored, the host told, then the
  // parameter-change hook runs.
  virtual void SetParameterFromPage(int paramIdx, double normalized) { (void)paramIdx, (void)normalized; }
  // Main thread. The user starts or ends changing a parameter on the page; the host is told.
  virtual void BeginParameterGestureFromPage(int paramIdx) { (void)paramIdx; }
  virtual void EndParameterGestureFromPage(int paramIdx) { (void)paramIdx; }
  // Main thread. A tagged message from the page; data is valid for the call only, dataSize bytes long.
  virtual void SendTaggedMessageFromPage(int msgTag, int ctrlTag, int dataSize, const void* data)
  {
    (void)msgTag, (void)ctrlTag, (void)dataSize, (void)data;
  }
  // Main thread. A MIDI message from the page.
  virtual void SendMidiFromPage(const IMidiMsg& msg) { (void)msg; }
  // Main thread. A key pressed or released on the page; true when the editor used it.
  virtual bool HandleKeyDown(const IKeyPress& key) { return (void)key, false; }
  virtual bool HandleKeyUp(const IKeyPress& key) { return (void)key, false; }
  // Main thread. The page asks for the host's context menu of a parameter (of none when the index is
  // negative) at x, y in page pixels; dpr is the page's device pixel ratio.
  virtual void RequestContextMenuFromPage(int paramIdx, float x, float y, float dpr)
  {
    (void)paramIdx, (void)x, (void)y, (void)dpr;
  }

  // The parameter at index as the editor sees it, or nullptr.
  virtual const IParam* EditorParam(int paramIdx) const { return (void)paramIdx, nullptr; }

  // The editor size the framework last agreed to; only the page's own resize request changes it.
  int EditorWidth() const { return editorWidth; }
  int EditorHeight() const { return editorHeight; }

protected:
  void SetEditorSize(int width, int height)
  {
    editorWidth = width;
    editorHeight = height;
  }

private:
  int editorWidth = 0;
  int editorHeight = 0;
};

} // namespace iplug
