// The state of the install flow that the start dialog, the prompts, the log
// and program start share. The three fields the driver also sees
// (cancelState, errorCount, messageOwner) are the interaction fields of the
// hooks; everything else is here. Window and process handles are kept as
// plain pointers so that this record is the same on every platform.
#pragma once

#include <cstdint>

class HtmlView;

struct InstallState {
  void* mainWindow = nullptr;  // the start dialog while it exists
  bool extracting = false;     // the Install command is running the extraction
  bool installIsClose = false; // the Install button now closes the dialog
  bool stopped = false;        // a fatal error stopped the program
  bool logStarted = false;     // the text panel has become the message log
  int32_t shownPercent = -1;   // the progress bar's position; -1 before the first
  void* elevatedProcess = nullptr;
  char* commentText = nullptr;  // the installer script, zero-terminated
  int32_t commentLength = 0;
  void* icon = nullptr;
  void* bitmap = nullptr;
  HtmlView* startView = nullptr;
  HtmlView* licenseView = nullptr;
  // The full path of the running module: the archive the installer reads.
  char modulePath[1024] = {};
  // A silent install of mode 1 runs without the start dialog and creates it
  // only to show a run that ended with errors; until then these stand in for
  // its title (empty: the template's) and its destination field.
  bool windowless = false;
  char title[1024] = {};
  char destination[1024] = {};
};

// The one instance: the window procedures that share it take no context of
// ours.
InstallState& Install();
