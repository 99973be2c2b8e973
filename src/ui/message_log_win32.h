// The message log and the progress bar of the start dialog: once extraction
// begins, the text panel shows one line per entry and every error line in
// bold dark red, and the bar follows the read position in the archive.
// Each report pumps one window message, which keeps the dialog responsive
// and lets Cancel reach the running extraction.
#pragma once

#include <windows.h>

#include <cstdint>

// Makes the panel of `dialog` the rich-edit log, once, and writes the lines
// that waited for it. Until then lines are kept in memory: a dialog that is
// never shown (silent mode 1 without errors) loads no rich edit at all.
void OpenLogPanel(HWND dialog);

// Empties the panel and drops the lines that wait for it.
void ClearLog(HWND dialog);

// Appends one line to the panel of the start dialog (nothing without one),
// or keeps it for the panel until that is open. The first line replaces the
// introduction text for good.
void AppendLogLine(bool isError, const char* text);

// "Extracting %s" or "Skipping %s"; pumps one message. True while the run
// may go on.
bool ReportFileStart(const char* name, bool skipping);

// Sets the bar to the share of the current volume read so far; pumps one
// message.
void UpdateProgress(uint64_t volumeSize, uint64_t volumePosition, uint64_t entrySize,
                    uint64_t entryDone);

// Handles one waiting window message, if there is one, and returns.
void PumpOneMessage();

// `value` with the user's thousands separator and no decimals; `out` holds
// at least 20 bytes.
void FormatNumber(uint32_t value, char* out);
