#pragma once

// The major version of an NT-family operating system, 0 on any other. Asked
// once, then answered from a cache. Off Windows it is a fixed non-zero value:
// such systems take wide names, as NT does.
int NtMajorVersion();
