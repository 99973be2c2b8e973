// File masks and the comparison of names. Matching is never case-sensitive.
#pragma once

#include <cstddef>

#include "support/name_pair.h"

// Looks at the wide name when present, else at the narrow one.
bool HasWildcards(const NamePair& name);
bool WildcardMatch(const char* pattern, const char* name);
// The mask rule of file lists: a mask names an entry, a folder containing
// it, or a wildcard pattern within a folder (and its subfolders).
bool MatchName(const char* mask, const char* name);
int CompareNames(const char* a, const char* b);
int CompareNamesN(const char* a, const char* b, size_t n);
// One character upper-cased by the rules of the user's locale.
char UpperAnsiChar(char c);
