#pragma once

#include <functional>

namespace iplug
{

// The editor side of a plug-in: what the framework calls when the editor opens and when the host
// resizes the window around the editor.
class IEditorDelegate
{
public:
  virtual ~IEditorDelegate() = default;

  // Main thread. The framework's own answer resizes the editor to the host's window.
  virtual void HandleParentWindowResize(int width, int height) { SetEditorSize(width, height); }

  // Main thread, each time the editor has been opened and its page has reported that it is ready.
  virtual void OnEditorOpened() {}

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

// The web-view flavour of the editor delegate: holds the function that the framework runs each time
// it has created the editor's web view.
class WebViewEditorDelegate : public IEditorDelegate
{
public:
  using EditorInitFunc = std::function<void()>;

  void SetEditorInitFunc(EditorInitFunc func) { editorInitFunc = std::move(func); }
  bool HasEditorInitFunc() const { return static_cast<bool>(editorInitFunc); }

  // Main thread: the framework has created the web view; runs the stored initialisation function.
  void OnWebViewCreated()
  {
    if (editorInitFunc)
      editorInitFunc();
  }

private:
  EditorInitFunc editorInitFunc;
};

} // namespace iplug
