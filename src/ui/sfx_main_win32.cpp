// Entry point of the installer stub. For now it only proves that the module
// starts on Windows and ends cleanly.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return 0;
}
