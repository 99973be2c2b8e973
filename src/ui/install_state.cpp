/*
 * Hands every caller the same InstallState, made on first call.
 */
#include "ui/install_state.h"

InstallState& Install() {
  static InstallState state;
  return state;
}
