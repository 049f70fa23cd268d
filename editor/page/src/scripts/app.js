// The page's application script: dialogs, UI mode and the resize corner.
