// The window classes the dialogs need beyond the basic ones: the rich-edit
// control of the log panel and the common controls (the progress bar), plus
// the shell's allocator that frees the folder browser's results. Each is
// loaded the first time something needs it, so a run that never shows a log
// loads no rich edit at all.
#pragma once

// Every failure is ignored: a missing class only leaves a plainer control.
// The rich-edit library is loaded once and kept until FreeControlModules.
void LoadRichEditClass();
// Needed before the first dialog with a progress bar is created; the library
// stays loaded for the whole process.
void LoadCommonControls();
// Frees the rich-edit library and the shell's allocator.
void FreeControlModules();

// Frees a block the shell handed out (an item list); null is ignored.
void FreeShellMemory(void* block);
