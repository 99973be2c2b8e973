// Test helper standing in for a setup program that an installer starts: it
// writes what it was given into the file named by its parameters (quotes
// removed), one "name=value" line each: the two environment variables that
// the installer publishes, the folder it was started in, and the parameters.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

void WriteVariable(FILE* out, const char* name) {
  char value[4096] = "";
  if (GetEnvironmentVariableA(name, value, sizeof value) == 0) {
    strcpy(value, "(not set)");
  }
  fprintf(out, "%s=%s\n", name, value);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR parameters, int) {
  char path[MAX_PATH] = "";
  size_t length = 0;
  for (const char* p = parameters; *p != 0 && length + 1 < sizeof path; ++p) {
    if (*p != '"') {
      path[length++] = *p;
    }
  }
  FILE* out = fopen(path, "w");
  if (out == nullptr) {
    return 1;
  }
  WriteVariable(out, "sfxcmd");
  WriteVariable(out, "sfxname");
  char folder[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof folder, folder);
  fprintf(out, "folder=%s\nparameters=%s\n", folder, parameters);
  fclose(out);
  return 0;
}
