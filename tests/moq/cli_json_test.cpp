#include "moq/cli_json.h"

#include <gtest/gtest.h>

namespace {

// Names from archives may hold anything; the JSON text must stay valid and
// must not carry control characters to a terminal.
TEST(CliJson, StringsAreEscaped) {
  struct Case {
    std::u16string text;
    const char* json;
  };
  const Case cases[] = {
      {u"plain.txt", "\"plain.txt\""},
      {u"say \"hi\"\\now", "\"say \\\"hi\\\"\\\\now\""},
      {u"a\nb\rc\td\x1b[2J\x7f\x9b", "\"a\\nb\\rc\\td\\u001b[2J\\u007f\\u009b\""},
      {std::u16string(u"nul\0end", 7), "\"nul\\u0000end\""},
      {u"d\u00e9j\u00e0 \u65e5\u672c", "\"d\xc3\xa9j\xc3\xa0 \xe6\x97\xa5\xe6\x9c\xac\""},
      {u"\U0001F600", "\"\xf0\x9f\x98\x80\""},
      {std::u16string(1, char16_t(0xD800)) + u"x" + std::u16string(1, char16_t(0xDC00)),
       "\"\xef\xbf\xbdx\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json);
  EXPECT_EQ(JsonNumber(18446744073709551615u), "18446744073709551615");
}

}  // namespace
