// Test helper: prints the controls of a top-level window found by its
// title, one line each: id, class, screen rectangle (left top width height)
// and text. X tools see only top-level windows under Wine, so this is how
// the end-to-end tests read a button's label or the log panel's lines.
// The window itself comes first, with id 0.
//
//   window_texts.exe TITLE
//
// Exit code 1 when no such window exists.
#include <windows.h>

#include <cstdio>

namespace {

// Line breaks inside a text are written as \r and \n so that each control
// stays on one line of the output.
void PrintEscaped(const char* text) {
  for (; *text != 0; ++text) {
    if (*text == '\r') {
      fputs("\\r", stdout);
    } else if (*text == '\n') {
      fputs("\\n", stdout);
    } else {
      fputc(*text, stdout);
    }
  }
}

void PrintWindow(HWND window, int id) {
  char className[128] = "";
  GetClassNameA(window, className, sizeof className);
  RECT rect{};
  GetWindowRect(window, &rect);
  // The text is asked for by message, not read from the server's copy:
  // rich-edit and edit controls keep theirs in their own process.
  static char text[1 << 20];
  text[0] = 0;
  DWORD_PTR copied = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  text[sizeof text - 1] = 0;
  printf("%d\t%s\t%ld %ld %ld %ld\t", id, className, rect.left, rect.top, rect.right - rect.left,
         rect.bottom - rect.top);
  PrintEscaped(text);
  fputc('\n', stdout);
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  PrintWindow(child, GetDlgCtrlID(child));
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: window_texts TITLE\n", stderr);
    return 2;
  }
  HWND window = FindWindowA(nullptr, argv[1]);
  if (window == nullptr) {
    return 1;
  }
  PrintWindow(window, 0);
  EnumChildWindows(window, PrintChild, 0);
  return 0;
}
