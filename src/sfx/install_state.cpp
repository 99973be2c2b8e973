/*
 * The single install state lives in a function-local static, built on first use.
 */
#include "sfx/install_state.h"

InstallState& Install() {
  static InstallState state;
  return state;
}
