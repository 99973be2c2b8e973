// A stand-in for an installed setup program: writes what it was started
// with into the file named by its first argument.
#include <windows.h>

#include <cstdio>
#include <initializer_list>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  char value[2048];
  for (const char* name : {"sfxcmd", "sfxname"}) {
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    std::fprintf(out, "%s=%s\n", name, length != 0 && length < sizeof value ? value : "<unset>");
  }
  std::fprintf(out, "arguments=%d\n", argc - 1);
  std::fclose(out);
  return 0;
}
