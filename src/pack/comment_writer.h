// The installer script as the archive's "CMT" comment, and the message
// catalog placed behind the installer stub.
//
// The stub reads a narrow comment in the ANSI code page of the machine it
// runs on, which the author's machine does not know. So a script of plain
// ASCII is stored narrow, and any other text (read in this machine's
// narrow code page, or as UTF-16 when the file starts with its byte-order
// mark) as UTF-16, which the stub converts itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ArchiveWriter;

struct CommentText {
  std::vector<uint8_t> bytes;  // narrow text, or UTF-16 low byte first
  bool unicode = false;
};

CommentText PrepareCommentText(const std::vector<uint8_t>& file);

// Adds the comment, packed at `level` (1 to 5) when that is smaller.
bool AddScriptComment(ArchiveWriter& writer, const CommentText& text, int level);

// The catalog block as it goes behind the stub: the file's text, with the
// catalog marker line put in front when the file does not start with it.
// False (with `error` set) for a block the installer would not read whole:
// over 64 KiB, or holding a zero byte.
bool PrepareCatalogBlock(const std::vector<uint8_t>& file, std::vector<uint8_t>& block, std::string& error);
