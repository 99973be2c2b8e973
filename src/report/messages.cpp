/*
 * Serves the built-in string table. MessageText finds an id's text by scanning the table, and
 * KeepLoadedText copies a text into one of eight static rotating buffers, so a caller such as
 * LoadText can hold several results at once. A ninth call reuses the first buffer.
 */
#include "report/messages.h"

#include <cstring>

// Ids without text, such as the silent ones, have no row here, so MessageText gives "" for them.
const MessageEntry MessageTable[] = {
    {MsgSelectDestination, "Select destination folder"},
    {MsgExtracting, "Extracting %s"},
    {MsgSkipping, "Skipping %s"},
    {MsgUnexpectedEnd, "Unexpected end of archive"},
    {MsgFileHeaderCorrupt, "The file \"%s\" header is corrupt"},
    {MsgNoMemory, "Not enough memory"},
    {MsgUnknownMethod, "Unknown method in %s"},
    {MsgCannotOpen, "Cannot open %s"},
    {MsgCannotCreate, "Cannot create %s"},
    {MsgCannotCreateFolder, "Cannot create folder %s"},
    {MsgEncryptedCrcFailed, "CRC failed in the encrypted file %s (wrong password ?)"},
    {MsgCrcFailed, "CRC failed in %s"},
    {MsgPackedCrcFailed, "Packed data CRC failed in %s"},
    {MsgWrongPassword, "Wrong password for %s"},
    {MsgWriteError, "Write error in the file %s. Probably the disk is full"},
    {MsgReadError, "Read error in the file %s"},
    {MsgCloseError, "File close error"},
    {MsgVolumeAbsent, "The required volume is absent"},
    {MsgUnknownFormat, "The archive is either in unknown format or damaged"},
    {MsgExtractingFrom, "Extracting from %s"},
    {MsgNextVolume, "Next volume"},
    {MsgArchiveHeaderCorrupt, "The archive header is corrupt"},
    {MsgClose, "Close"},
    {MsgError, "Error"},
    {MsgInstallErrors, "The installation ended with errors. The log above says which files are affected."},
    {MsgBytes, "bytes"},
    {MsgModifiedOn, "modified on"},
    {MsgFolderNotAccessible, "folder is not accessible"},
    {MsgFilesNotCreated, "Some files could not be created. The destination may be write-protected or its disk full."},
    {MsgDataCorrupt, "The installer's data is damaged: some files were not extracted correctly. Please get a fresh copy of the installer."},
    {MsgAllFiles, "All files"},
    {MsgPasswordNeeded, "A password is needed for %s"},
    {MsgTemporaryNameSkipped, "Skipping %s: the name is reserved for temporary files"},
    {MsgDefaultText1, "This installer copies the files it contains"},
    {MsgDefaultText2, "into the destination folder below."},
    {MsgDefaultText3, "Press Install to begin."},
    {MsgDefaultText4, "To choose another folder, type its path or press Browse."},
    {MsgDefaultText5, "A folder that does not exist yet"},
    {MsgDefaultText6, "is created before the files are copied."},
};

// The count comes from the array itself, so adding a row needs no other change.
const uint32_t MessageTableSize = sizeof(MessageTable) / sizeof(MessageTable[0]);

const char* MessageText(uint32_t id) {
  // A plain linear scan that does not rely on the ascending order; the first row with a matching
  // id wins.
  for (uint32_t i = 0; i < MessageTableSize; i++) {
    if (MessageTable[i].id == id) return MessageTable[i].text;
  }
  // This is a string literal, so the caller may keep it; an id without a row, such as 516, ends
  // here.
  return "";
}

const char* KeepLoadedText(const char* text) {
  static char buffers[8][MaxLoadedText + 1];
  static uint32_t next = 0;
  // The slot is taken before next advances. Call k returns buffers[k % 8], calls k+1 to k+7 use
  // the other slots, and call k+8 overwrites it.
  char* slot = buffers[next];
  next = (next + 1) % 8;
  // A null text gives an empty result.
  size_t length = text ? strlen(text) : 0;
  // A 300-character text keeps its first 255 characters and slot[255] takes the terminator, which
  // is why each buffer has MaxLoadedText + 1 bytes.
  if (length > MaxLoadedText) length = MaxLoadedText;
  if (length) memcpy(slot, text, length);
  slot[length] = 0;
  return slot;
}
