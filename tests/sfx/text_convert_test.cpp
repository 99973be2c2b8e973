// The text conversions of the introduction and licence panels.
#include "sfx/text_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/memory.h"

namespace {

const std::string Style = "<style>body{font-family:\"Arial\";font-size:12;}</style>";

std::string ToHtml(const std::string& text) {
  std::vector<char> buffer(HtmlBufferSize(text.size()));
  std::copy(text.begin(), text.end(), buffer.begin());
  PlainTextToHtml(buffer.data());
  return buffer.data();
}

std::string ToPlain(const std::string& text) {
  char* plain = HtmlToPlainText(text.c_str());
  const std::string result = plain;
  MemFree(plain);
  return result;
}

}  // namespace

TEST(TextConvert, LooksLikeHtml) {
  struct Case {
    const char* text;
    bool html;
  };
  const Case cases[] = {
      {"<b>bold</b>", true},
      {"a </abcdefghijklmnopq> b", true},   // 17 characters in the tag
      {"a </abcdefghijklmnopqr> b", false},  // 18: too long
      {"<br> alone", false},
      {"1 </ 2", false},
      {"</", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeHtml(c.text), c.html) << c.text;
}

TEST(TextConvert, AfterHtmlOpening) {
  struct Case {
    const char* text;
    int rest;  // where the rest starts, or -1 for none
  };
  const Case cases[] = {
      {"<html><b>x</b></html>", 6},
      {" \r\n\t<HtMl>body", 10},
      {"<html>", 6},
      {"<htm", -1},
      {"  <h", -1},
      {"<", -1},
      {"", -1},
      {"<html >", -1},
      {"text <html>", -1},
  };
  for (const Case& c : cases) {
    // A heap copy of exactly the text's size: a look past its terminator
    // is a sanitizer finding.
    std::vector<char> text(c.text, c.text + strlen(c.text) + 1);
    const char* rest = AfterHtmlOpening(text.data());
    EXPECT_EQ(rest == nullptr ? -1 : int(rest - text.data()), c.rest) << c.text;
  }
}

TEST(TextConvert, PlainTextToHtml) {
  struct Case {
    const char* text;
    std::string html;
  };
  const Case cases[] = {
      // Paragraphs: one "<br>" for one empty line; a single break stays.
      {"First line\r\nsame paragraph\r\n\r\nSecond", "First line\r\nsame paragraph<br>Second"},
      {"a\r\n\r\n\r\nb", "a<br><br>b"},
      {"a  b", "a &nbsp;b"},
      {"   x", " &nbsp;&nbsp;x"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ToHtml(c.text), Style + c.html) << c.text;

  // The worst case fills the promised room and no more.
  const std::string blanks(1000, ' ');
  EXPECT_EQ(ToHtml(blanks).size(), Style.size() + 1 + 999 * 6);
}

TEST(TextConvert, HtmlToPlainText) {
  struct Case {
    const char* text;
    const char* plain;
  };
  const Case cases[] = {
      {"<p>a&nbsp;b</p>c", "ab\r\n\r\nc"},
      {"<style>p{x:1}</style><b>bold</b> and <BR>more", "bold and \r\nmore"},
      {"<i>one\r\ntwo</i>", "one two"},
      {"<i>a  \n  b</i>", "a b"},
      // Not HTML: line ends and entities stay, blanks still collapse.
      {"a &amp; b\r\nc   d", "a &amp; b\r\nc d"},
      {"x <unclosed", "x "},
      // An "&" with a ";" close behind is an entity, tags in between or not.
      {"<b>a & b</b> & c;", "a "},
  };
  for (const Case& c : cases) EXPECT_EQ(ToPlain(c.text), c.plain) << c.text;

  // What the fallback panel shows for plain text: through HTML and back.
  EXPECT_EQ(ToPlain(ToHtml("Para one\r\n\r\nPara  two")), "Para one\r\nPara two");
}
