// Entry point of the installer stub.
#include <windows.h>

#include "ui/program_start_win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ProgramMain();
}
