/*
 * Windows shows entry names exactly as stored, with '\' between folder names.
 */
#include "moq/cli_names.h"

std::string DisplayedEntryName(const std::string& name) { return name; }
