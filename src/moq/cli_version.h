/*
 * Declares the version text, defined once in the matching source file.
 */
#pragma once

extern const char* const MoqVersionText;
