/*
 * Holds the one settings instance; a reset frees both heap texts and wipes the password before
 * restoring every default.
 */
#include "sfx/sfx_settings.h"

#include "support/memory.h"

namespace {

SfxSettings settings;

}  // namespace

SfxSettings& Settings() {
  return settings;
}

void ResetSettings() {
  MemFree(settings.introText);
  MemFree(settings.licenseText);
  MemWipe(settings.password, sizeof settings.password);
  settings = SfxSettings{};
}
