// The installer's string table: every message id with its exact text. The
// stub's resources and moq serve texts from this one table, so the two can
// never disagree about a message.
#pragma once

#include <cstdint>

enum MessageId : uint32_t {
  MsgSelectDestination = 100,
  MsgExtracting = 101,
  MsgSkipping = 102,
  MsgUnexpectedEnd = 103,
  MsgFileHeaderCorrupt = 104,
  MsgNoMemory = 107,
  MsgUnknownMethod = 108,
  MsgCannotOpen = 109,
  MsgCannotCreate = 110,
  MsgCannotCreateFolder = 111,
  MsgEncryptedCrcFailed = 112,
  MsgCrcFailed = 113,
  MsgPackedCrcFailed = 114,
  MsgWrongPassword = 115,
  MsgWriteError = 116,
  MsgReadError = 117,
  MsgCloseError = 118,
  MsgVolumeAbsent = 119,
  MsgUnknownFormat = 120,
  MsgExtractingFrom = 121,
  MsgNextVolume = 123,
  MsgArchiveHeaderCorrupt = 124,
  MsgClose = 125,
  MsgError = 126,
  MsgInstallErrors = 127,
  MsgBytes = 128,
  MsgModifiedOn = 129,
  MsgFolderNotAccessible = 130,
  MsgFilesNotCreated = 131,
  MsgDataCorrupt = 132,
  MsgAllFiles = 133,
  MsgPasswordNeeded = 134,
  MsgTemporaryNameSkipped = 135,
  // The start dialog's default text, one sentence part each.
  MsgDefaultText1 = 150,
  MsgDefaultText2 = 151,
  MsgDefaultText3 = 152,
  MsgDefaultText4 = 153,
  MsgDefaultText5 = 154,
  MsgDefaultText6 = 155,

  // Reported paths that deliberately have no text: the report shows nothing,
  // but the exit code still changes.
  MsgSeekError = 516,
  MsgTestVolume = 523,
  MsgNothingExtracted = 835,
  MsgSecurityNotSet = 996,
  MsgOutputIsDevice = 1030,
  MsgNameChanged = 1110,
  MsgSubBlockHeaderCorrupt = 1135,
  MsgSubBlockUnknownMethod = 1136,
  MsgSubBlockDataCorrupt = 1137,
};

struct MessageEntry {
  uint32_t id;
  const char* text;
};

// The whole table, ascending by id; ids without text are not in it.
extern const MessageEntry MessageTable[];
extern const uint32_t MessageTableSize;

// The text for `id`, or "" when the table has none. Never null.
const char* MessageText(uint32_t id);

// Longest text LoadText hands out; longer texts are cut.
constexpr uint32_t MaxLoadedText = 255;

// Copies `text` (cut at MaxLoadedText characters) into the next of eight
// rotating buffers and returns it: a result stays valid for eight more
// calls, which is what lets a caller format two loaded texts together.
const char* KeepLoadedText(const char* text);
