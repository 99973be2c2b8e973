// moq l -json: the listing as one JSON document, for scripts. Keys are
// always present (an absent time is null), names have '/' between folder
// names whatever the platform, times are ISO 8601 in UTC.
#include <cinttypes>
#include <cstdio>

#include "moq/cli_json.h"
#include "moq/cli_list.h"
#include "moq/cli_times.h"
#include "support/widen.h"

namespace {

// Used once for each byte that is not ASCII when the narrow text cannot be widened.
const char16_t ReplacementCharacter = 0xFFFD;

// Text that is not valid in the code page still gets a name: its ASCII
// characters as they are, every other byte as U+FFFD.
std::u16string WideOrReplaced(const std::string& narrow) {
  std::u16string wide = Widen(narrow);
  // An empty result from a nonempty input counts as a failed conversion; an empty input returns
  // its empty result as it is.
  if (!wide.empty() || narrow.empty()) return wide;
  // Bytes are replaced one by one, so a character of two bytes the code page rejects becomes two
  // U+FFFD units, while the ASCII letters around it survive.
  for (const char c : narrow) wide += static_cast<unsigned char>(c) < 0x80 ? char16_t(c) : ReplacementCharacter;
  return wide;
}

std::string EntryName(const ListRow& row) {
  // The stored UTF-16 form wins when there is one; otherwise the narrow name is widened, with
  // replacements if need be.
  std::u16string name = row.nameW.empty() ? WideOrReplaced(row.name) : row.nameW;
  // Only the separator changes: "docs\a.txt" becomes "docs/a.txt", and a '/' already in a name is
  // left as it is.
  for (char16_t& unit : name)
    if (unit == u'\\') unit = u'/';
  return JsonString(name);
}

std::string Time(const ArchiveTime& time) {
  // IsoUtcTime returns an empty string for an absent time, which becomes a bare null so the key is
  // still written.
  const std::string iso = IsoUtcTime(time);
  return iso.empty() ? "null" : "\"" + iso + "\"";
}

std::string Crc(const ListRow& row) {
  // Folders have no data to check, so their key holds null rather than a number.
  if (row.isDirectory) return "null";
  char text[16];
  // Eight uppercase hex digits, zero padded and quoted: a crc of 0x1A2B prints as "00001A2B". The
  // buffer holds these ten characters and the terminator.
  std::snprintf(text, sizeof text, "\"%08" PRIX32 "\"", row.crc);
  return text;
}

// One entry object, indented to sit inside the entries array: braces at four spaces, keys at six,
// and the flags object kept on one line. The caller adds the commas between entries.
std::string Entry(const ListRow& row) {
  const char* const item = ",\n      ";
  std::string out = "    {\n      ";
  out += JsonKey("name") + EntryName(row);
  out += item + JsonKey("folder") + JsonBool(row.isDirectory);
  out += item + JsonKey("size") + JsonNumber(row.size);
  out += item + JsonKey("packed_size") + JsonNumber(row.packed);
  out += item + JsonKey("method") + JsonNumber(uint64_t(row.method));
  out += item + JsonKey("version") + JsonNumber(uint64_t(row.unpVer));
  out += item + JsonKey("modified") + Time(row.mtime);
  out += item + JsonKey("created") + Time(row.ctime);
  out += item + JsonKey("accessed") + Time(row.atime);
  out += item + JsonKey("crc32") + Crc(row);
  out += item + JsonKey("attributes") + JsonNumber(row.attributes);
  out += item + JsonKey("flags") + "{";
  out += JsonKey("solid") + JsonBool(row.solid);
  out += ", " + JsonKey("encrypted") + JsonBool(row.encrypted);
  out += ", " + JsonKey("split_before") + JsonBool(row.splitBefore);
  out += ", " + JsonKey("split_after") + JsonBool(row.splitAfter);
  out += ", " + JsonKey("unicode_name") + JsonBool(row.unicode);
  return out + "}\n    }";
}

}  // namespace

std::string FormatListJson(const std::string& archive, const std::vector<ListRow>& rows,
                           const ListTotals& totals, const ListFacts& facts) {
  const char* const item = ",\n  ";
  std::string out = "{\n  ";
  out += JsonKey("archive") + JsonString(WideOrReplaced(archive));
  out += item + JsonKey("sfx_offset") + JsonNumber(facts.sfxOffset);
  out += item + JsonKey("solid") + JsonBool(facts.solid);
  out += item + JsonKey("volume") + JsonBool(facts.isVolume);
  out += item + JsonKey("volumes") + JsonNumber(uint64_t(facts.volumes));
  out += item + JsonKey("starts_inside_set") + JsonBool(facts.startsInside);
  out += item + JsonKey("next_volume_missing") + JsonBool(facts.nextVolumeMissing);
  out += item + JsonKey("comment") + JsonBool(facts.comment);
  out += item + JsonKey("encrypted_headers") + JsonBool(facts.encryptedHeaders);
  out += item + JsonKey("totals") + "{" + JsonKey("files") + JsonNumber(totals.files);
  out += ", " + JsonKey("folders") + JsonNumber(totals.folders);
  out += ", " + JsonKey("size") + JsonNumber(totals.size);
  out += ", " + JsonKey("packed_size") + JsonNumber(totals.packed) + "}";
  out += item + JsonKey("entries") + "[";
  // The first entry follows "[" with a newline alone and each later one with a comma first, so no
  // comma ever trails the last entry.
  for (size_t i = 0; i < rows.size(); i++) out += (i == 0 ? "\n" : ",\n") + Entry(rows[i]);
  // An empty listing prints "[]" on one line, and a nonempty one closes the bracket on its own
  // line.
  out += rows.empty() ? "]" : "\n  ]";
  return out + "\n}";
}
