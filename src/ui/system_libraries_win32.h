// Libraries come from the system folder only. An installer usually starts
// from a downloads folder, where a planted DLL named like a system one would
// run with the installer's rights: so the search path is cut down to the
// system folder before anything else happens, and every library the
// installer loads itself is taken from there. The modules the
// stub imports statically are ones Windows always maps from its own folder
// (its known DLLs); the import check of the tests keeps it that way.
#pragma once

// Called first thing at process start: from here on, libraries loaded by
// bare name (by us or by system code on our behalf) are searched for in the
// system folder, and the current folder is never searched.
void RestrictLibrarySearch();

// Loads `fileName` (a bare name such as "riched20.dll") from the system
// folder. Null when it cannot be loaded. The result is an HMODULE.
void* LoadSystemLibrary(const char* fileName);
