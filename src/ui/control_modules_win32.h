// The window classes the dialogs need beyond the basic ones: the rich-edit
// controls of the text panel and the common controls (the progress bar),
// plus the shell's allocator that frees the folder browser's results.
#pragma once

struct ControlModules {
  void* richEdit1 = nullptr;  // "riched32.dll": the "RichEdit" class
  void* richEdit2 = nullptr;  // "riched20.dll"
  void* commonControls = nullptr;
};

// Every failure is ignored: a missing class only leaves a plainer control.
void LoadControlModules(ControlModules& modules);
void FreeControlModules(ControlModules& modules);

// Frees a block the shell handed out (an item list); null is ignored.
void FreeShellMemory(void* block);
